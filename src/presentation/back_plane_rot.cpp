#include "presentation/back_plane_rot.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
// Degrees per second at the peak of each sway, and the sway's angular frequency (radians per
// second), about up, right and forward in that order.
constexpr float yaw_peak = 2.75f, yaw_frequency = 0.3f;
constexpr float pitch_peak = 0.34f, pitch_frequency = -0.2f;
constexpr float roll_peak = 8.26f, roll_frequency = 0.65f;
}  // namespace

void back_plane_rot::update() {
  const float t = world().time.time(), dt = world().time.delta_time();
  scene_object& o = object();
  quat q = o.local_rotation();
  q = q * quat_angle_axis(yaw_peak * std::sin(yaw_frequency * t) * dt, vec3(0, 1, 0));
  q = q * quat_angle_axis(pitch_peak * std::sin(pitch_frequency * t) * dt, vec3(1, 0, 0));
  q = q * quat_angle_axis(roll_peak * std::sin(roll_frequency * t) * dt, vec3(0, 0, 1));
  o.set_local_rotation(q);
}

}  // namespace af
