#pragma once
// Vector types, the engine's Euler convention and the number rules game code relies on.
#include <cmath>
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
// The same rotation from its parts, bit for bit: the sine and cosine of each half angle, the
// turn by x then y, and the whole rotation from that and the angle about z. An object that
// keeps some of its angles from one write to the next reuses their parts.
struct half_angle {
  float sin = 0, cos = 1;
};
half_angle half_angle_of(float degrees);
inline quat pitch_and_heading_turn(half_angle x, half_angle y) {
  return quat(y.cos * x.cos, y.cos * x.sin, x.cos * y.sin, -y.sin * x.sin);  // qy * qx
}
inline quat quat_from_euler(const quat& q, half_angle z) {
  return quat(q.w * z.cos - q.z * z.sin, q.x * z.cos + q.y * z.sin, q.y * z.cos - q.x * z.sin,
              q.w * z.sin + q.z * z.cos);
}
// x comes back within -90..90 written as 0..90 or 270..360; y and z in 0..360.
vec3 euler_from_quat(const quat& q);
// What euler_from_quat(quat_from_euler(e)) reads back, through the identity
// (x, y, z) = (180 - x, y + 180, z + 180) instead of the trigonometry.
inline vec3 euler_bands(vec3 e);
// q * (0, 0, 1) and q * (0, 1, 0) without the products with the unit vector's zeros: those
// only ever change the sign of a zero, and adding to the unit vector's own 0 makes that +0
// again. The same bits; every aircraft asks for both several times a frame.
inline vec3 forward_of(const quat& q) {
  return {0.0f + (q.y * q.w + q.x * q.z) * 2.0f, 0.0f + (q.z * q.y - q.x * q.w) * 2.0f,
          1.0f + (-(q.x * q.x) - q.y * q.y) * 2.0f};
}
inline vec3 up_of(const quat& q) {
  return {0.0f + (q.y * q.x - q.z * q.w) * 2.0f, 1.0f + (-(q.z * q.z) - q.x * q.x) * 2.0f,
          0.0f + (q.x * q.w + q.z * q.y) * 2.0f};
}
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
// Into 0..360. Inline for the angles already there, as nearly all are: aircraft read and write
// their angles several times a frame.
inline float repeat_degrees(float v);

// "f0", "f1", "f2": fixed point, halves rounded away from zero (262.5 -> "263").
std::string fixed_text(double value, int decimals);
// Up to 7 significant digits, no trailing zeros ("1.5", "100", "0.35").
std::string float_text(float value);

// The out-of-line parts of repeat_degrees and euler_bands.
float repeat_degrees_from_outside(float v);
vec3 euler_bands_near_vertical_or_beyond(vec3 e, float x);

inline float repeat_degrees(float v) {
  if (v >= 0 && v < 360.0f) return v;
  return repeat_degrees_from_outside(v);
}

// Within this of straight up or down, heading and bank share one axis: the bands then read the
// rotation.
constexpr float euler_gimbal_margin = 0.06f;

inline vec3 euler_bands(vec3 e) {
  float x = repeat_degrees(e.x);
  if (std::abs(x - 90) < euler_gimbal_margin || std::abs(x - 270) < euler_gimbal_margin ||
      (x > 90 && x < 270))
    return euler_bands_near_vertical_or_beyond(e, x);
  return {x, repeat_degrees(e.y), repeat_degrees(e.z)};
}

}  // namespace af
