#pragma once
// Vector types, the engine's Euler convention and the number rules game code relies on.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace af {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using ivec2 = glm::ivec2;
using mat4 = glm::mat4;

// Left-handed, y up, z forward, x right. Euler (x, y, z) in degrees turns by z about z, then x
// about x, then y about y (world axes). Positive x pitches the nose down.
quat quat_from_euler(vec3 degrees);
// The same rotation in two parts, bit for bit: the turn by x then y, and the whole rotation
// from that and the angle about z. An object that keeps its pitch and heading while its bank
// changes reuses the first part.
quat pitch_and_heading_turn(float x_degrees, float y_degrees);
quat quat_from_euler(const quat& pitch_and_heading, float z_degrees);
// x comes back within -90..90 written as 0..90 or 270..360; y and z in 0..360.
vec3 euler_from_quat(const quat& q);
// What euler_from_quat(quat_from_euler(e)) reads back, through the identity
// (x, y, z) = (180 - x, y + 180, z + 180) instead of the trigonometry.
vec3 euler_bands(vec3 e);
quat quat_look_rotation(vec3 forward, vec3 up = vec3(0, 1, 0));
quat quat_angle_axis(float degrees, vec3 axis);

float lerp(float a, float b, float t);  // t clamped to 0..1
vec3 lerp(vec3 a, vec3 b, float t);
quat slerp(const quat& a, const quat& b, float t);
float move_towards(float current, float target, float max_step);
vec3 move_towards(vec3 current, vec3 target, float max_step);
// Inline: pilots measure every aircraft with these several times a second.
inline vec3 normalized(vec3 v, float length) { return length > 1e-5f ? v / length : vec3(0); }
inline vec3 normalized(vec3 v) { return normalized(v, glm::length(v)); }  // zero stays zero
inline float magnitude(vec3 v) { return glm::length(v); }
inline float distance(vec3 a, vec3 b) { return glm::length(a - b); }
float angle_between(vec3 a, vec3 b);  // degrees, 0..180
float clamp(float v, float lo, float hi);
int clamp(int v, int lo, int hi);
// Counters and coins stop at the ends of the 32-bit range instead of wrapping.
int saturated(std::int64_t v);
int saturating_add(int a, int b);
// Truncated toward zero, the ends of the 32-bit range where the value lies beyond them, 0 for NaN.
int truncate_to_int(float v);
float repeat_degrees(float v);  // into 0..360

// "f0", "f1", "f2": fixed point, halves rounded away from zero (262.5 -> "263").
std::string fixed_text(double value, int decimals);
// Up to 7 significant digits, no trailing zeros ("1.5", "100", "0.35").
std::string float_text(float value);

}  // namespace af
