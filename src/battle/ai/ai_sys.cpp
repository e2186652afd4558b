#include "battle/ai/ai_sys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/ai/target_board.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/store/progress_store.h"
#include "progress/store_keys.h"

namespace af {

namespace {
constexpr const char* target_tag = "Player";
constexpr const char* ground_tag = "ground";
constexpr float no_target_distance = 9999;

// Target search: the forward cone.
constexpr float search_cone = 0.1f;
// Firing: the sniper's and the guns' sights; anything above near_miss_cone is a near miss.
constexpr float sniper_cone = 0.95f;
constexpr float gun_cone = 0.9f;
constexpr float near_miss_cone = 0.85f;
// Below near_miss_cone squared, with room for rounding: a target whose cosine squared is
// under this can be in no cone the pilot reacts to.
constexpr float out_of_every_cone = 0.7f;
constexpr float near_miss_pursuit_height = 300;
constexpr float shotgun_range = 80;
// Bounds of the search's shortcut (below): the cone's cosine 0.1 is 0.01 squared, give or take
// 1 %; distances between 0.01 and 1e15 units.
constexpr float surely_inside = 0.0101f;
constexpr float surely_outside = 0.0099f;
constexpr float min_pruned_square = 1e-4f;
constexpr float max_pruned_square = 1e30f;
constexpr float machinegun_burst = 0.5f;

// Decision step: distance bands and the height ceiling (an integer drawn from [300, 400)).
constexpr float far_distance = 100;
constexpr float near_distance = 50;
constexpr int ceiling_low = 300;
constexpr int ceiling_high = 400;

constexpr float ground_ray_length = 500;
constexpr float ground_clearance = 25;

constexpr float runaway_pause = 2;
constexpr float cobra_time = 1.2f;
constexpr float steering_ease = 5;

constexpr float boss_scale = 1.1f;
constexpr double boss_check_delay = 0.1;

vec2 normalized2(vec2 v) {
  float len = glm::length(v);
  return len > 0 ? v / len : v;
}

vec2 lerp2(vec2 a, vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

vec2 move_towards2(vec2 current, vec2 target, float max_step) {
  vec3 moved = move_towards(vec3(current, 0), vec3(target, 0), max_step);
  return {moved.x, moved.y};
}

// Whether a candidate at squared distance `sq`, `along` units ahead of the nose, certainly
// lies inside the search cone (+1), certainly outside it (-1), or too near its edge to tell
// without the exact cosine (0). The margins are far wider than any rounding of the exact test;
// tiny, huge and NaN distances always take the exact test.
int search_cone_side(float along, float sq) {
  if (!(sq > min_pruned_square && sq < max_pruned_square)) return 0;
  const float along_sq = along * along;
  if (along > 0 && along_sq > surely_inside * sq) return 1;
  if (along <= 0 || along_sq < surely_outside * sq) return -1;
  return 0;
}

}  // namespace

void ai_sys::describe(describer<ai_sys>& d) {
  d.field("enemy", &ai_sys::enemy)
      .field("enemy_bad", &ai_sys::enemy_bad)
      .field("plane_sys", &ai_sys::plane_sys)
      .field("enemytag", &ai_sys::enemytag)
      .field("enemy_dis", &ai_sys::enemy_dis, between(0, 10000))
      .field("enemy_bad_dis", &ai_sys::enemy_bad_dis, between(0, 10000))
      .field("now_dis", &ai_sys::now_dis, between(0, 10000))
      .field("trackspeed", &ai_sys::trackspeed, between(0, 1000))
      .field("action", &ai_sys::action, between(manoeuvre, dead))
      .field("move_dir", &ai_sys::move_dir)
      .field("enemy_dir", &ai_sys::enemy_dir)
      .field("next_runaway", &ai_sys::next_runaway)
      .field("ai_level", &ai_sys::ai_level, between(0, 1000))
      .field("next_rot", &ai_sys::next_rot)
      .method(find_near_enemy_method, &ai_sys::find_near_enemy_repeat)
      .method(ai_method, &ai_sys::ai)
      .method(attack_method, &ai_sys::attack)
      .method("rot", &ai_sys::rot)
      .method("turn_around", &ai_sys::turn_around)
      .method("go_higher", &ai_sys::go_higher)
      .method("go_lower", &ai_sys::go_lower)
      .method("no_crash", &ai_sys::no_crash)
      .method("run_away", &ai_sys::run_away);
}

void ai_sys::awake() {
  auto& random = world().random;
  invoke_repeating(find_near_enemy_method, 1, random.value() + 0.3f);
  invoke_repeating(ai_method, 1, 0.8f * random.value() + 0.5f);
  invoke_repeating(attack_method, 5, 0.3f * random.value() + 0.2f);
}

void ai_sys::start() { start_routine(creation()); }

routine ai_sys::creation() {
  plane_sys = get_component<af::plane_sys>();
  enemytag = target_tag;
  search(target_board::of(world()).current(world(), enemytag, target_board::pass::starts));
  ai();
  next_runaway = 0;
  const float mission = static_cast<float>(world().store->get_int(store_key::mission));
  ai_level = std::min(mission / 10.1f + 2.2f, 7.0f);
  // The spawner enlarges a boss right after copying it; its scale is final by now.
  co_await wait_seconds(boss_check_delay);
  if (object().local_scale().x > boss_scale) ai_level = mission / 50.1f + 5.4f;
}

bool ai_sys::check_aim(float acc, const object_ref& enemy_in) {
  return check_aim_from(acc, object().position(), object().forward(), enemy_in->position());
}

bool ai_sys::check_aim_from(float acc, vec3 here, vec3 ahead, vec3 there) {
  return aimed_within(acc, glm::dot(ahead, normalized(there - here)), here);
}

bool ai_sys::aimed_within(float acc, float c, vec3 here) {
  if (c > acc) return true;
  if (c <= near_miss_cone) return false;
  trackspeed = 4 + world().random.value();
  if (here.y < near_miss_pursuit_height) action = pursuit;
  return false;
}

void ai_sys::find_near_enemy() {
  target_board::entry_list now;
  target_board::gather(world(), enemytag, now);
  search(now);
}

void ai_sys::find_near_enemy_repeat() {
  search(target_board::of(world()).current(world(), enemytag, target_board::pass::repeats));
}

void ai_sys::search(const target_board::entry_list& list) {
  enemy_dis = no_target_distance;
  enemy_bad_dis = no_target_distance;
  enemy = {};
  enemy_bad = {};
  const std::uint32_t own_side = list.side_of(&object().root());
  const vec3 here = object().position();
  const vec3 ahead = object().forward();
  const std::size_t n = list.objects.size();
  // The own side's entries stay empty.
  enemy_all = list.enemies_of(own_side);
  // Every pilot looks at every aircraft: the sums first, for all of them at once.
  static std::vector<float> squares, alongs;
  squares.resize(n);
  alongs.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const vec3 towards = vec3(list.x[i], list.y[i], list.z[i]) - here;
    squares[i] = glm::dot(towards, towards);
    alongs[i] = glm::dot(ahead, towards);
  }
  // A candidate that cannot be nearer than the best of the side of the cone it certainly lies
  // on is passed over without its square root and divisions (the rounded square root keeps
  // the order of the squares, so it would have lost the strict comparison anyway).
  scene_object* found = nullptr;
  scene_object* found_bad = nullptr;
  float found_sq = 0;
  float found_bad_sq = 0;
  float last_sq = 0;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (list.sides[i] == own_side) continue;
    const float sq = squares[i];
    last_sq = sq;
    any = true;
    const int side = search_cone_side(alongs[i], sq);
    if (side > 0 && found && sq >= found_sq) continue;
    if (side < 0 && found_bad && sq >= found_bad_sq) continue;
    const vec3 towards = vec3(list.x[i], list.y[i], list.z[i]) - here;
    const float d = std::sqrt(sq);
    if (aimed_within(search_cone, glm::dot(ahead, normalized(towards, d)), here)) {
      if (d < enemy_dis) {
        found = list.objects[i];
        found_sq = sq;
        enemy_dis = d;
      }
    } else if (d < enemy_bad_dis) {
      found_bad = list.objects[i];
      found_bad_sq = sq;
      enemy_bad_dis = d;
    }
  }
  if (any) now_dis = std::sqrt(last_sq);
  enemy = found;
  enemy_bad = found_bad;
  if (!enemy) {
    enemy = enemy_bad;
    enemy_dis = enemy_bad_dis;
  }
}

void ai_sys::ai() {
  if (action == dead) return;
  auto& random = world().random;
  const float d = enemy_dis;
  if (d > far_distance) {
    trackspeed = 1 + 2.5f * random.value();
    action = pursuit;
  } else {
    const float r1 = random.value();
    const float chance =
        d > near_distance ? 0.7f * (ai_level + 3) / 8.1f : 0.7f * (ai_level + 4) / 9.1f;
    if (r1 <= chance) {
      trackspeed = 2 + 2 * random.value() * (ai_level + 3) / 8.1f;
      action = pursuit;
    } else {
      rot();
      action = manoeuvre;
    }
  }
  const int ceiling = random.range(ceiling_low, ceiling_high);
  if (object().position().y > static_cast<float>(ceiling)) {
    go_lower();
    action = descent;
  }
  no_crash();
}

void ai_sys::attack() {
  // The player's aircraft carries a disabled AI whose repeats still run: it must never fire.
  if (!enabled() || action == dead || !plane_sys) return;
  auto& random = world().random;
  const vec3 here = object().position();
  const vec3 ahead = object().forward();
  // Firing destroys nothing at once (hits land later), so these hold for the whole pass.
  af::plane_sys& flight = *plane_sys;
  const bool has_sniper = static_cast<bool>(flight.sniper_sys);
  const bool target_close = enemy && enemy_dis < shotgun_range;
  if (enemy_all.empty()) return;
  // This pass's board holds the positions of the aircraft still on it, side by side.
  const target_board::entry_list& board =
      target_board::of(world()).current(world(), enemytag, target_board::pass::repeats);
  // Walks the board alongside the list: both hold the aircraft in the same order.
  std::size_t next_entry = 0;
  for (const object_ref& target : enemy_all) {
    // Half the list is the own side's empty entries: no lookup for those.
    if (target.raw.index == 0) {
      ++next_entry;
      continue;
    }
    vec3 there;
    if (!board.position_of(target.raw, next_entry, there)) {
      scene_object* t = target.get();
      if (!t) continue;
      there = t->position();
    }
    const vec3 towards = there - here;
    // Most aircraft are far off the nose: skip them before the square root and divisions.
    const float along = glm::dot(ahead, towards);
    const float sq = glm::dot(towards, towards);
    if (along <= 0 || along * along <= out_of_every_cone * sq) continue;
    const float cosine = glm::dot(ahead, normalized(towards, std::sqrt(sq)));
    if (aimed_within(sniper_cone, cosine, here) && has_sniper &&
        random.value() > 0.99f - ai_level / 15.4f) {
      flight.sniper_fire();
      if (target_close) flight.shootgun_fire();
      continue;
    }
    if (aimed_within(gun_cone, cosine, here)) {
      if (target_close) flight.shootgun_fire();
      flight.machinegun_firetime = machinegun_burst;
    }
  }
}

void ai_sys::rot() {
  const float now = world().time.time();
  if (now <= next_rot) return;
  auto& random = world().random;
  const float x = random.range(-0.99f, 0.99f);
  const float y = random.range(-0.05f, 0.05f);
  move_dir = {x, y};
  next_rot = now + random.value() + 1.3f;
}

void ai_sys::turn_around() {
  auto& random = world().random;
  const float x = random.value() <= 0.5f ? -1.0f : 1.0f;
  const float y = random.range(-0.05f, 0.05f);
  move_dir = {x, y};
}

void ai_sys::go_higher() {
  auto& random = world().random;
  const float x = random.range(-0.99f, 0.99f);
  const float y = random.range(0.2f, 0.5f);
  move_dir = {x, y};
}

void ai_sys::go_lower() {
  auto& random = world().random;
  const float x = random.range(-0.99f, 0.99f);
  const float y = random.range(-0.8f, -0.2f);
  move_dir = {x, y};
}

void ai_sys::no_crash() {
  if (action == dead || !world().physics) return;
  const auto hit =
      world().physics->raycast(object().position(), object().forward(), ground_ray_length);
  if (hit && hit->tag() == ground_tag && hit->distance < ground_clearance) {
    go_higher();
    action = pull_up;
  }
}

void ai_sys::run_away() {
  auto& random = world().random;
  if (next_runaway <= 0) {
    if (random.value() <= (ai_level + 3) * 0.125f * 0.5f) {
      trackspeed = 3 + random.value();
      action = pursuit;
    } else {
      turn_around();
      action = manoeuvre;
    }
    next_runaway = runaway_pause;
  }
  if (!plane_sys) return;
  if (random.value() <= (ai_level + 3) * 0.125f * 0.15f) {
    plane_sys->yanjingshe_time = cobra_time;
  } else {
    plane_sys->addspeed_time = random.range(0.2f, 1.5f);
    plane_sys->addspeed = true;
  }
}

void ai_sys::update() {
  const float dt = world().time.delta_time();
  if (next_runaway > 0) next_runaway -= dt;
  move_dir = normalized2(move_dir);
  if (!plane_sys) return;
  switch (action) {
    case manoeuvre:
    case pull_up:
    case descent:
      plane_sys->move_dir = lerp2(plane_sys->move_dir, move_dir, steering_ease * dt);
      break;
    case pursuit:
      steer_towards_enemy(dt);
      plane_sys->move_dir = move_towards2(plane_sys->move_dir, vec2(0), dt);
      break;
    default:
      break;
  }
}

// Without a target the last direction stays; a zero one only shortens forward, keeping the
// heading.
void ai_sys::steer_towards_enemy(float dt) {
  if (enemy) enemy_dir = normalized(enemy->position() - object().position());
  const vec3 forward = lerp(object().forward(), enemy_dir, dt * (trackspeed / 6 + 0.5f));
  object().set_forward(forward);
}

}  // namespace af
