#include "presentation/back_rot.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
// Degrees per second per unit of speed: sin(t + 0.3) + 5.3 swings between 4.3 and 6.3.
constexpr float phase = 0.3f;
constexpr float base_rate = 5.3f;
}  // namespace

void back_rot::update() {
  const float t = world().time.time();
  const float degrees = speed * (std::sin(t + phase) + base_rate) * world().time.delta_time();
  scene_object& o = object();
  o.set_local_rotation(o.local_rotation() * quat_angle_axis(degrees, vec3(0, 1, 0)));
}

}  // namespace af
