#include "battle/ai/ai_sys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/ai/target_board.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/core/bit_cast.h"
#include "platform/core/random_source.h"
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
constexpr float near_miss_pursuit_height = 300;
constexpr float shotgun_range = 80;
constexpr float machinegun_burst = 0.5f;
// A direction shorter than this is no direction (as normalised vectors have it).
constexpr float shortest_direction = 1e-5f;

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

// What the aim test measures of every enemy at once: distances and cosines, by the same float
// steps as one test (distance, the direction divided by it, its dot product with the nose).
// Plain loops over packed positions, so the compiler measures four enemies at a time.
struct measures {
  std::vector<float> distance, cosine;
};

measures& measured(const target_board::packed_enemies& e, vec3 here, vec3 ahead) {
  static measures m;
  const std::size_t n = e.size();
  m.distance.resize(n);
  m.cosine.resize(n);
  const float* xs = e.x.data();
  const float* ys = e.y.data();
  const float* zs = e.z.data();
  float* distance = m.distance.data();
  float* cosine = m.cosine.data();
  // The cosine of no direction: the nose against a zero vector. Chosen by a mask rather than a
  // branch, which would leave the divisions to one side of it and the loop one at a time.
  const std::uint32_t none =
      bit_cast<std::uint32_t>(ahead.x * 0.0f + ahead.y * 0.0f + ahead.z * 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const float tx = xs[i] - here.x;
    const float ty = ys[i] - here.y;
    const float tz = zs[i] - here.z;
    const float d = std::sqrt(tx * tx + ty * ty + tz * tz);
    const float c = ahead.x * (tx / d) + ahead.y * (ty / d) + ahead.z * (tz / d);
    const std::uint32_t some = 0u - static_cast<std::uint32_t>(d > shortest_direction);
    distance[i] = d;
    cosine[i] = bit_cast<float>((bit_cast<std::uint32_t>(c) & some) | (none & ~some));
  }
  return m;
}

// The first of the nearest entries inside the search cone and outside it (strict comparisons in
// list order: of equal distances the first listed wins), and the near misses, which only a cosine
// that is no number makes there. The nearest distances come four at a time; then the first entry
// at each is looked for from the front.
struct nearest_pair {
  float inside, outside;
  std::size_t inside_at, outside_at;  // the count of entries when none
  int near_misses;
};

using floats4 = float __attribute__((vector_size(16)));
using ints4 = std::int32_t __attribute__((vector_size(16)));

floats4 smaller_where(ints4 mask, floats4 d, floats4 best) {
  const ints4 take = mask & (d < best);
  return reinterpret_cast<floats4>((reinterpret_cast<ints4>(d) & take) |
                                   (reinterpret_cast<ints4>(best) & ~take));
}

nearest_pair nearest(const measures& m) {
  const std::size_t n = m.distance.size();
  const float* distance = m.distance.data();
  const float* cosine = m.cosine.data();
  nearest_pair r{no_target_distance, no_target_distance, n, n, 0};
  constexpr floats4 cone = {search_cone, search_cone, search_cone, search_cone};
  constexpr floats4 none = {no_target_distance, no_target_distance, no_target_distance,
                            no_target_distance};
  floats4 inside = none, outside = none;
  ints4 odd = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    floats4 d, c;
    std::memcpy(&d, distance + i, sizeof d);
    std::memcpy(&c, cosine + i, sizeof c);
    const ints4 in_cone = c > cone;
    inside = smaller_where(in_cone, d, inside);
    outside = smaller_where(~in_cone, d, outside);
    odd -= c != c;
  }
  for (int k = 0; k < 4; ++k) {
    r.inside = std::min(r.inside, inside[k]);
    r.outside = std::min(r.outside, outside[k]);
    r.near_misses += odd[k];
  }
  for (; i < n; ++i) {
    if (cosine[i] > search_cone) {
      r.inside = std::min(r.inside, distance[i]);
    } else {
      r.near_misses += !(cosine[i] <= near_miss_cone);
      r.outside = std::min(r.outside, distance[i]);
    }
  }
  bool want_inside = r.inside < no_target_distance;
  bool want_outside = r.outside < no_target_distance;
  for (std::size_t j = 0; j < n && (want_inside || want_outside); ++j) {
    const bool in_cone = cosine[j] > search_cone;
    if (want_inside && in_cone && distance[j] == r.inside) {
      r.inside_at = j;
      want_inside = false;
    } else if (want_outside && !in_cone && distance[j] == r.outside) {
      r.outside_at = j;
      want_outside = false;
    }
  }
  return r;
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
  board_ = nullptr;  // a copy's is its template's
  auto& random = world().random;
  invoke_repeating(find_near_enemy_method, 1, random.value() + 0.3f);
  invoke_repeating(ai_method, 1, 0.8f * random.value() + 0.5f);
  invoke_repeating(attack_method, 5, 0.3f * random.value() + 0.2f);
}

// Looked up once: the world finds its systems one by one, and the pilots ask several times a
// second. The board lives as long as the world, which outlives its components.
target_board& ai_sys::board() {
  if (!board_) board_ = &target_board::of(world());
  return *board_;
}

void ai_sys::start() { start_routine(creation()); }

routine ai_sys::creation() {
  plane_sys = get_component<af::plane_sys>();
  enemytag = target_tag;
  search(board().current(world(), enemytag, target_board::pass::starts));
  ai();
  next_runaway = 0;
  const float mission = static_cast<float>(world().store->get_int(store_key::mission));
  ai_level = std::min(mission / 10.1f + 2.2f, 7.0f);
  // The spawner enlarges a boss right after copying it; its scale is final by now.
  co_await wait_seconds(boss_check_delay);
  if (object().local_scale().x > boss_scale) ai_level = mission / 50.1f + 5.4f;
}

bool ai_sys::check_aim(float acc, const object_ref& enemy_in) {
  const vec3 here = object().position();
  const float c = glm::dot(object().forward(), normalized(enemy_in->position() - here));
  if (c > acc) return true;
  if (c <= near_miss_cone) return false;
  react_to_near_miss(world().random.value(), here);
  return false;
}

void ai_sys::react_to_near_miss(float r, vec3 here) {
  trackspeed = 4 + r;
  if (here.y < near_miss_pursuit_height) action = pursuit;
}

void ai_sys::find_near_enemy() {
  target_board::entry_list now;
  target_board::gather(world(), enemytag, now);
  search(now);
}

void ai_sys::find_near_enemy_repeat() {
  search(board().current(world(), enemytag, target_board::pass::repeats));
}

void ai_sys::search(const target_board::entry_list& list) {
  enemy_dis = no_target_distance;
  enemy_bad_dis = no_target_distance;
  enemy = {};
  enemy_bad = {};
  const std::uint32_t own_side = list.side_of(&object().root());
  // The own side's entries stay empty. A kept list of the same line-up already reads so.
  if (enemy_all.membership() == 0 || enemy_all.membership() != list.membership ||
      enemy_all.side() != own_side)
    enemy_all = list.enemies_of(own_side);
  const target_board::packed_enemies& enemies = list.enemies_packed(own_side);
  const std::size_t n = enemies.size();
  const vec3 here = object().position();
  const measures& m = measured(enemies, here, object().forward());
  const nearest_pair near = nearest(m);
  // The search draws nothing else, so its near misses may react after the scan, in order.
  for (int i = 0; i < near.near_misses; ++i) react_to_near_miss(world().random.value(), here);
  if (n > 0) now_dis = m.distance[n - 1];
  enemy_dis = near.inside;
  enemy_bad_dis = near.outside;
  if (near.inside_at < n) enemy = list.objects[enemies.entry[near.inside_at]];
  if (near.outside_at < n) enemy_bad = list.objects[enemies.entry[near.outside_at]];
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
  if (!enabled() || action == dead || !plane_sys || enemy_all.empty()) return;
  const target_board::entry_list& on_board =
      board().current(world(), enemytag, target_board::pass::repeats);
  const vec3 here = object().position();
  fire_at(measured(targets_on(on_board), here, object().forward()).cosine, here);
}

// The kept list's aircraft still flying, where this pass's board has them: the board's own
// packing while its line-up is the one the list was made from.
const target_board::packed_enemies& ai_sys::targets_on(const target_board::entry_list& board) {
  if (enemy_all.membership() != 0 && enemy_all.membership() == board.membership)
    return board.enemies_packed(enemy_all.side());
  static target_board::packed_enemies kept;
  kept.clear();
  // Walks the board alongside the list: both mostly hold the aircraft in the same order.
  std::size_t next_entry = 0;
  for (std::size_t i = 0; i < enemy_all.size(); ++i) {
    const object_ref& target = enemy_all[i];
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
    kept.add(there, static_cast<std::uint32_t>(i));
  }
  return kept;
}

// Every aim test of the pass, in list order, from each target's cosine. The draws come from a
// copy of the random source kept in registers, handed back around every shot (the guns draw too).
// Of the near misses only the last one's draw shows (in trackspeed), so it alone is kept.
void ai_sys::fire_at(const std::vector<float>& cosines, vec3 here) {
  // Firing destroys nothing at once (hits land later), so these hold for the whole pass.
  af::plane_sys& flight = *plane_sys;
  const bool has_sniper = static_cast<bool>(flight.sniper_sys);
  const bool target_close = enemy && enemy_dis < shotgun_range;
  const std::uint64_t sniper_bits = random_source::least_bits_above(0.99f - ai_level / 15.4f);
  random_source& shared = world().random;
  random_source random = shared;
  bool near_missed = false;
  std::uint32_t last_near_miss = 0;
  for (const float c : cosines) {
    // A cosine that is no number is a near miss in both sights, as the aim test has it.
    if (c <= near_miss_cone) continue;
    if (c > sniper_cone) {
      if (has_sniper && random.next_bits() >= sniper_bits) {
        shared = random;
        flight.sniper_fire();
        if (target_close) flight.shootgun_fire();
        random = shared;
        continue;
      }
    } else {
      near_missed = true;
      last_near_miss = random.next_bits();
      if (!(c > gun_cone)) {
        last_near_miss = random.next_bits();
        continue;
      }
    }
    if (target_close) {
      shared = random;
      flight.shootgun_fire();
      random = shared;
    }
    flight.machinegun_firetime = machinegun_burst;
  }
  shared = random;
  if (near_missed) react_to_near_miss(random_source::value_of(last_near_miss), here);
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
  // One lookup for the frame: steering moves the aircraft, it destroys nothing.
  af::plane_sys* flight = plane_sys.get();
  if (!flight) return;
  switch (action) {
    case manoeuvre:
    case pull_up:
    case descent:
      flight->move_dir = lerp2(flight->move_dir, move_dir, steering_ease * dt);
      break;
    case pursuit:
      steer_towards_enemy(dt);
      flight->move_dir = move_towards2(flight->move_dir, vec2(0), dt);
      break;
    default:
      break;
  }
}

// Without a target the last direction stays; a zero one only shortens forward, keeping the
// heading.
void ai_sys::steer_towards_enemy(float dt) {
  if (const scene_object* target = enemy.get())
    enemy_dir = normalized(target->position() - object().position());
  const vec3 forward = lerp(object().forward(), enemy_dir, dt * (trackspeed / 6 + 0.5f));
  object().set_forward(forward);
}

}  // namespace af
