/*
 * Turns the object by the rate at the current game time multiplied by the frame's length, in drawn
 * frames only.
 */
#include "presentation/luoxuanjiang.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float rate_scale = 14.0f;
constexpr float rate_base = 4.3f;
}  // namespace

float luoxuanjiang::spin_rate(float t) { return rate_scale * (rate_base + std::sin(t)); }

void luoxuanjiang::update() {
  if (!world().drawn) return;
  float degrees = spin_rate(world().time.time()) * world().time.delta_time();
  scene_object& o = object();
  // Multiplying on the right turns about the object's own z axis, whatever its tilt.
  o.set_local_rotation(o.local_rotation() * quat_angle_axis(degrees, vec3(0, 0, 1)));
}

}  // namespace af
