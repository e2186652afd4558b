/*
 * Adds two degrees of yaw per second of game time, so the turn does not depend on the frame rate.
 */
#include "presentation/earth_cloud.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float degrees_per_second = 2;
}  // namespace

void earth_cloud::update() {
  scene_object& o = object();
  vec3 e = o.euler_angles();
  e.y += degrees_per_second * world().time.delta_time();
  o.set_euler_angles(e);
}

}  // namespace af
