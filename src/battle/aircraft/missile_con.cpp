/*
 * Fires salvos of homing missiles and runs the reload between them. missile_fire turns a call away
 * while update is still counting the reload down; otherwise it lists the tagged aircraft once and
 * launches a copy every 0.15 seconds, with check_enemy choosing a target afresh for each. The
 * template is kept inactive, so launch_one can fill in a copy before activating it.
 */
#include "battle/aircraft/missile_con.h"

#include "battle/aircraft/missile.h"
#include "battle/aircraft/plane_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float reload_time = 6.5f;
constexpr float launch_interval = 0.15f;
// Each missile leaves 0.3 to 1.1 units beside the launcher, right and left in turn.
constexpr float side_shift_min = 0.3f;
constexpr float side_shift_random = 0.8f;
constexpr float launch_speed = 25;
constexpr float life_after_first_second = 4;
constexpr const char* aircraft_tag = "Player";
}  // namespace

void missile_con::describe(describer<missile_con>& d) {
  d.field("missile_obj", &missile_con::missile_obj)
      .field("missile_count", &missile_con::missile_count, between(0, 1000))
      .field("damage", &missile_con::damage, between(0, plane_info::max_hit_points))
      .field("missile_reload", &missile_con::missile_reload, between(0, 3600))
      .field("missile_reload_max", &missile_con::missile_reload_max, between(0, 3600))
      .field("is_player", &missile_con::is_player);
}

void missile_con::start() {
  missile_reload_max = reload_time;
  if (missile_obj) missile_obj->set_active(false);
}

void missile_con::update() {
  if (missile_reload > 0) missile_reload -= world().time.delta_time();
}

// The routine belongs to plane_sys: after every wait the launcher itself may be gone, so it
// touches nothing of it before checking `self`.
routine missile_con::missile_fire(bool isplayer) {
  if (missile_reload > 0) co_return;
  // Set before the first wait, so a second call during the salvo is refused. The reload therefore
  // includes the salvo: 8 missiles take 1.2 of its 6.5 seconds.
  missile_reload = missile_reload_max;
  is_player = isplayer;
  std::vector<object_ref> enemy_all;
  for (scene_object* o : world().find_all_with_tag(aircraft_tag)) enemy_all.emplace_back(o);

  ref<missile_con> self(this);
  float side_shift = 0;
  // Copied, so a change of missile_count does not alter a salvo under way.
  int count = missile_count;
  for (int i = 0; i < count; ++i) {
    float r = world().random.value();
    // The sign of the last shift picks the side: from 0 the first missile goes right, and with r
    // at 0.5 each time the shifts are 0.7, -0.7, 0.7.
    side_shift = side_shift <= 0 ? side_shift_min + side_shift_random * r
                                 : -side_shift_min - side_shift_random * r;
    launch_one(side_shift, enemy_all, isplayer);
    co_await wait_seconds(launch_interval);
    if (!self) co_return;
  }
}

void missile_con::launch_one(float side_shift, const std::vector<object_ref>& enemy_all,
                             bool isplayer) {
  if (!missile_obj) return;
  vec3 position = object().position() + object().right() * side_shift;
  scene_object* copy = world().instantiate(*missile_obj, position, missile_obj->rotation());
  if (auto* m = copy->get_component<missile>()) {
    m->target = check_enemy(enemy_all);
    m->damage = damage;
    m->speed = launch_speed;
    m->dead_time = life_after_first_second;
    m->isplayer = isplayer;
  }
  copy->set_active(true);
}

// Aircraft removed since the list was taken are left out before choosing, so the draw is
// among the ones still flying.
object_ref missile_con::check_enemy(const std::vector<object_ref>& enemy_all) {
  std::vector<scene_object*> alive;
  for (const object_ref& e : enemy_all)
    if (e) alive.push_back(e.get());
  scene_object& own_root = object().root();
  // A computer pilot's missiles all take the first listed aircraft that is not its own; only the
  // player's are spread at random.
  if (!is_player) {
    for (scene_object* e : alive)
      if (&e->root() != &own_root) return e;
    return {};
  }
  int n = static_cast<int>(alive.size());
  if (n <= 1) return {};
  int a = world().random.range(0, n);
  // Drawing the own aircraft moves on to the next entry, wrapping at the end: with n = 3 and a = 2
  // it becomes 0.
  if (&alive[a]->root() == &own_root) a = (a + 1) % n;
  return alive[a];
}

}  // namespace af
