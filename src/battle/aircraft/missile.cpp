/*
 * Flies a homing missile: start varies the speed once and schedules the removal, then each update
 * turns the nose toward the target, moves along it and stretches the trail. The launcher has to
 * fill in speed and dead_time before start runs, since start scales the one and its routine later
 * reads the other. With an empty target handle the missile simply flies straight on.
 */
#include "battle/aircraft/missile.h"

#include "battle/aircraft/plane_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float speed_spread = 0.3f;  // 25 at launch becomes 25 to 32.5
constexpr float first_second = 1;
// Forward moves toward the far aim point by this much per second: about radians per second
// while the target is abeam, less as it lines up.
constexpr float turn_rate = 4;
constexpr vec3 aim_above_target{0, 1, 0};
constexpr float trail_stretch_per_second = 0.5f;
constexpr float trail_scroll_per_second = 2;
constexpr float trail_widening_per_second = 1;
constexpr float lowest_height = -100;
}  // namespace

void missile::describe(describer<missile>& d) {
  d.field("isplayer", &missile::isplayer)
      .field("target", &missile::target)
      .field("damage", &missile::damage, between(0, plane_info::max_hit_points))
      .field("speed", &missile::speed, between(0, 1000))
      .field("dead_time", &missile::dead_time, between(0, 3600))
      .field("trailrender", &missile::trailrender);
}

void missile::start() {
  speed *= 1 + speed_spread * world().random.value();
  start_routine(arm_self_destruct());
}

routine missile::arm_self_destruct() {
  co_await wait_seconds(first_second);
  // dead_time counts from here, after the first second, so a value of 4 gives about 5 seconds of
  // flight.
  world().destroy(&object(), dead_time);
}

void missile::update() {
  float dt = world().time.delta_time();
  if (target) home(dt);
  object().translate(object().forward() * speed * dt);
  if (trailrender) animate_trail(dt);
  // A missile that dives below the battle area goes now instead of flying on until its timer ends.
  if (object().position().y < lowest_height) world().destroy(&object());
}

void missile::home(float dt) {
  vec3 to_aim = target->position() + aim_above_target - object().position();
  object().set_forward(move_towards(object().forward(), to_aim, turn_rate * dt));
}

void missile::animate_trail(float dt) {
  trailrender->texture_scale.x += trail_stretch_per_second * dt;
  trailrender->texture_offset.x -= trail_scroll_per_second * dt;
  trailrender->end_width += trail_widening_per_second * dt;
}

}  // namespace af
