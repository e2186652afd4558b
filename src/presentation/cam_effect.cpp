/*
 * Keeps pulling the object towards a target near its starting point. update replaces the target
 * when its hold time runs out, measuring from start_pos so that the offsets cannot add up.
 */
#include "presentation/cam_effect.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

void cam_effect::describe(describer<cam_effect>& d) {
  d.field("rand_pos", &cam_effect::rand_pos)
      .field("start_pos", &cam_effect::start_pos)
      .field("next_refresh", &cam_effect::next_refresh);
}

void cam_effect::start() { start_pos = object().position(); }

void cam_effect::update() {
  const float now = world().time.time();
  random_source& random = world().random;
  if (now > next_refresh) {
    const float x = random.range(-max_draw, max_draw);
    const float y = random.range(-max_draw, max_draw);
    const float z = random.range(-max_draw, max_draw);
    rand_pos = start_pos + vec3(x, y, z) * reach;
    next_refresh = now + random.range(min_hold, max_hold);
  }
  const float t = world().time.delta_time();
  // A 0.02 s frame covers 2% of the remaining gap, so a target is normally replaced before it is
  // reached.
  object().set_position(lerp(object().position(), rand_pos, t));
}

}  // namespace af
