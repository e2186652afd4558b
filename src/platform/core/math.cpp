#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace af {

namespace {
constexpr float deg_to_rad = 3.14159265358979f / 180.0f;
constexpr float rad_to_deg = 180.0f / 3.14159265358979f;
constexpr float half_pi = 1.57079632679f;
constexpr float quarter_pi = 0.785398163397f;

// Float arctangent to float precision (range reduction to |x| <= tan(pi/8), then a short odd
// polynomial). Our own, in plain arithmetic: the same bits on every machine, and several times
// cheaper than the library's, which matters at a dozen Euler read-backs per aircraft a frame.
inline float fast_atan(float x) {
  float sign = x < 0 ? -1.0f : 1.0f;
  x *= sign;
  float offset = 0;
  if (x > 2.414213562f) {
    offset = half_pi;
    x = -1.0f / x;
  } else if (x > 0.414213562f) {
    offset = quarter_pi;
    x = (x - 1.0f) / (x + 1.0f);
  }
  float z = x * x;
  float p = (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z -
             3.33329491539e-1f) *
                z * x +
            x;
  return sign * (offset + p);
}

inline float fast_atan2(float y, float x) {
  if (x > 0) return fast_atan(y / x);
  if (x < 0) return fast_atan(y / x) + (y >= 0 ? 2 * half_pi : -2 * half_pi);
  if (y > 0) return half_pi;
  if (y < 0) return -half_pi;
  return 0;
}
}  // namespace

quat quat_angle_axis(float degrees, vec3 axis) {
  return glm::angleAxis(degrees * deg_to_rad, normalized(axis));
}

// Called several times per aircraft per frame: the product qy * qx * qz written out.
quat quat_from_euler(vec3 d) {
  return quat_from_euler(pitch_and_heading_turn(half_angle_of(d.x), half_angle_of(d.y)),
                         half_angle_of(d.z));
}

half_angle half_angle_of(float degrees) {
  float h = degrees * (deg_to_rad * 0.5f);
  return {std::sin(h), std::cos(h)};
}

vec3 euler_from_quat(const quat& q) {
  // Pitch through atan2 rather than asin: near the body's rest pitch of 80 degrees asin loses
  // digits, and "at rest" tests read that angle every frame.
  quat d = glm::normalize(q);
  // The rotation matrix elements (row, column) that the three angles need.
  float m02 = 2 * (d.x * d.z + d.w * d.y);
  float m22 = 1 - 2 * (d.x * d.x + d.y * d.y);
  float m12 = 2 * (d.y * d.z - d.w * d.x);
  float m10 = 2 * (d.x * d.y + d.w * d.z);
  float m11 = 1 - 2 * (d.x * d.x + d.z * d.z);
  float cx = std::sqrt(m02 * m02 + m22 * m22);
  float x = fast_atan2(-m12, cx);
  float y, z;
  if (cx > 1e-4f) {
    y = fast_atan2(m02, m22);
    z = fast_atan2(m10, m11);
  } else {
    float m00 = 1 - 2 * (d.y * d.y + d.z * d.z);
    float m20 = 2 * (d.x * d.z - d.w * d.y);
    y = fast_atan2(-m20, m00);
    z = 0;
  }
  return {repeat_degrees(x * rad_to_deg), repeat_degrees(y * rad_to_deg),
          repeat_degrees(z * rad_to_deg)};
}

vec3 euler_bands_near_vertical_or_beyond(vec3 e, float x) {
  if (std::abs(x - 90) < euler_gimbal_margin || std::abs(x - 270) < euler_gimbal_margin)
    return euler_from_quat(quat_from_euler(e));
  return {repeat_degrees(180 - x), repeat_degrees(e.y + 180), repeat_degrees(e.z + 180)};
}

quat quat_look_rotation(vec3 forward, vec3 up) {
  vec3 f = normalized(forward);
  if (f == vec3(0)) return quat(1, 0, 0, 0);
  vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(vec3(0, 0, 1) * (f.y > 0 ? -1.0f : 1.0f), f);
  r = glm::normalize(r);
  vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
quat slerp(const quat& a, const quat& b, float t) {
  return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f));
}

float move_towards(float current, float target, float max_step) {
  if (std::abs(target - current) <= max_step) return target;
  return current + (target > current ? max_step : -max_step);
}

vec3 move_towards(vec3 current, vec3 target, float max_step) {
  vec3 d = target - current;
  float len = glm::length(d);
  if (len <= max_step || len == 0) return target;
  return current + d / len * max_step;
}

float angle_between(vec3 a, vec3 b) {
  float den = glm::length(a) * glm::length(b);
  if (den < 1e-15f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * rad_to_deg;
}

float clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
int clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

int saturated(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

int saturating_add(int a, int b) { return saturated(std::int64_t{a} + b); }

int truncate_to_int(float v) {
  // 2^31 is the first float above the range; INT32_MIN is exact.
  constexpr float above_range = 2147483648.0f;
  if (std::isnan(v)) return 0;
  if (v >= above_range) return INT32_MAX;
  if (v <= static_cast<float>(INT32_MIN)) return INT32_MIN;
  return static_cast<int>(v);
}

float repeat_degrees_from_outside(float v) {
  if (v < 0 && v >= -360.0f) return v + 360.0f >= 360.0f ? 0.0f : v + 360.0f;
  if (v >= 360.0f && v < 720.0f) return v - 360.0f;  // exact, as fmod would be
  float r = std::fmod(v, 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;
}

std::string fixed_text(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  double scaled = std::round(value * scale);  // std::round rounds halves away from zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, scaled / scale);
  std::string s = buf;
  return s == "-0" || s.find_first_not_of("-0.") == std::string::npos ? s.substr(s[0] == '-') : s;
}

std::string float_text(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

}  // namespace af
