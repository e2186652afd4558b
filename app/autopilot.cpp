#include "autopilot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "presentation/cam_sys.h"

namespace af {

namespace {

constexpr float degrees_per_radian = 57.29578f;

// Steering: heading (or climb) error in degrees that asks for the full stick. The pitch rate
// at full stick is a third slower than the yaw rate, so the climb gain is 1.5 times larger and
// both axes settle alike.
constexpr float full_stick_error = 12;
constexpr float pitch_rate_ratio = 1.5f;
// The controls may act a frame after the keys.
constexpr float input_lag = 0.02f;
// Degrees: far more than the rounding between a course and its direction vector read back,
// for courses short of steep, whose heading is still well defined.
constexpr float rounding_room = 0.01f;
constexpr float steep_climb = 80;
// Keeps away from the climb limit, where the flight model clips the pitch.
constexpr float climb_margin = 2;

// Target choice: a target straight behind counts as this much further away as one ahead.
constexpr float turn_cost = 60;
// The current target is kept until another one is this much cheaper to chase.
constexpr float keep_target_ratio = 1.25f;

// Height keeping. Per unit of height off the band, the climb asked for, in degrees.
constexpr float height_gain = 1.5f;
constexpr float ground_clearance = 35;
// Computer pilots turn to a descent somewhere between 300 and 399 instead of pursuing: from
// the top of their band we dive on them and they seldom chase us up. The area ends at 500.
constexpr float ceiling = 420;
constexpr float patrol_height = 160;
constexpr float patrol_radius = 120;
constexpr float patrol_turn = 3;  // degrees of heading error: a wide circle
// Battle area is ±500; turn back well before.
constexpr float area_limit = 380;

// Weapons. Distances in world units, cosines of angles off the nose.
constexpr float gun_aim_margin = 0.6f;   // the barrels sit a little off the centre line
constexpr float gun_stop_below_max = 1;  // the trigger runs on 0.2 s after release
constexpr float gun_resume_below_max = 3;
constexpr float shotgun_reach = 25;  // the pellet cone is too thin further out
constexpr float sniper_aim_fraction = 0.8f;
constexpr float sniper_min_range = 30;
constexpr float missile_reach = 140;
constexpr float missile_cone = 0.6f;

// Boost: started far behind a target that is nearly on the nose, held until close.
constexpr float boost_start_distance = 100;
constexpr float boost_start_cone = 0.95f;
constexpr float boost_start_energy = 2.5f;
constexpr float boost_keep_distance = 60;
constexpr float boost_keep_cone = 0.8f;
constexpr float boost_keep_energy = 1.7f;  // the cobra's 1.5 stays in reserve

// Cobra against an enemy close on the tail and pointing at us.
constexpr float cobra_energy = 1.5f;
constexpr float pursuer_distance = 45;
constexpr float pursuer_behind = -0.2f;
constexpr float pursuer_aim = 0.9f;
constexpr float cobra_interval = 6;
constexpr float cobra_min_height = 30;
constexpr float cobra_min_upright = 0.6f;

// Keyboard timing: boost presses closer than 0.3 s make a cobra.
constexpr float boost_press_gap = 0.35f;
constexpr int cobra_taps = 2;

// Ground look-ahead along the flight path.
constexpr float look_ahead_seconds = 4;
constexpr float look_ahead_step = 0.5f;
constexpr float probe_top = 1000;

// Its length known: compared with the held camera's tag every frame.
constexpr std::string_view main_tag = camera::main_tag;

float heading_of(vec3 d) { return std::atan2(d.x, d.z) * degrees_per_radian; }

float climb_of(vec3 d) {
  float length = magnitude(d);
  return length > 0 ? std::asin(clamp(d.y / length, -1.0f, 1.0f)) * degrees_per_radian : 0;
}

vec3 direction_of(float heading, float climb) {
  float h = heading / degrees_per_radian, c = climb / degrees_per_radian;
  return {std::sin(h) * std::cos(c), std::sin(c), std::cos(h) * std::cos(c)};
}

float wrap_degrees(float a) {
  a = std::fmod(a + 180, 360.0f);
  return (a < 0 ? a + 360 : a) - 180;
}

bool outside_area(vec3 p) { return std::abs(p.x) > area_limit || std::abs(p.z) > area_limit; }

// The stick position that makes the axis read `axis` past the pad's dead zone.
float stick_for_axis(float axis, float dead) {
  if (std::abs(axis) < 1e-4f) return 0;
  return std::copysign(dead + (1 - dead) * std::min(std::abs(axis), 1.0f), axis);
}

void tap(input_service& in, const char* key) {
  // The input service spreads the two over consecutive frames.
  in.key_down(key);
  in.key_up(key);
}

}  // namespace

// --- pilot -----------------------------------------------------------------------------

autopilot::command autopilot::pilot::decide(const view& v) {
  command c;
  sight_enemies(v);
  const enemy_view* target = choose_target(v);
  c.stick = steer(v, wanted_course(v, target));
  choose_weapons(v, c);
  choose_manoeuvres(v, target, c);
  return c;
}

void autopilot::pilot::sight_enemies(const view& v) {
  sights_.clear();
  for (const enemy_view& e : v.enemies) {
    const vec3 rel = e.position - v.position;
    const float length = magnitude(rel);
    const float along = glm::dot(rel, v.forward);
    sights_.push_back({length, glm::dot(normalized(rel, length), v.forward), along,
                       magnitude(rel - v.forward * along)});
  }
}

bool autopilot::pilot::in_line(const view& v, float range, float min_range, float tolerance_scale,
                               float tolerance_margin) const {
  for (std::size_t i = 0; i < v.enemies.size(); ++i) {
    const sighting& s = sights_[i];
    if (s.along > min_range && s.along <= range &&
        s.off <= v.enemies[i].radius * tolerance_scale + tolerance_margin)
      return true;
  }
  return false;
}

const autopilot::enemy_view* autopilot::pilot::choose_target(const view& v) {
  const enemy_view* best = nullptr;
  const enemy_view* current = nullptr;
  float best_cost = 0, current_cost = 0;
  for (std::size_t i = 0; i < v.enemies.size(); ++i) {
    const enemy_view& e = v.enemies[i];
    const float c = sights_[i].distance + (1 - sights_[i].cosine) * turn_cost;
    if (!best || c < best_cost) {
      best = &e;
      best_cost = c;
    }
    if (e.id == target_id_) {
      current = &e;
      current_cost = c;
    }
  }
  if (current && current_cost <= best_cost * keep_target_ratio) best = current;
  target_id_ = best ? best->id : 0;
  return best;
}

autopilot::pilot::course autopilot::pilot::wanted_course(const view& v,
                                                          const enemy_view* target) const {
  vec3 aim;
  if (target) {
    // Aim where the target's bearing will be once the steering has caught up with it.
    vec3 rel = target->position - v.position;
    vec3 line = normalized(rel);
    vec3 drift = target->velocity - v.velocity;
    drift -= line * glm::dot(drift, line);
    aim = rel + drift * (full_stick_error / v.turn_rate + input_lag);
  } else {
    vec3 home = vec3(0, patrol_height, 0) - v.position;
    if (magnitude(vec3(home.x, 0, home.z)) > patrol_radius)
      aim = home;
    else
      aim = direction_of(heading_of(v.forward) + patrol_turn,
                         (patrol_height - v.position.y) * height_gain);
  }
  const float heading = heading_of(outside_area(v.position) ? -v.position : aim);
  float top = v.max_climb - climb_margin;
  float climb = clamp(climb_of(aim), -top, top);
  climb = std::min(climb, (ceiling - v.position.y) * height_gain);
  // The ground wins over everything.
  float floor = std::max(v.ground_below, v.ground_ahead) + ground_clearance;
  climb = std::max(climb, (floor - v.position.y) * height_gain);
  return {heading, clamp(climb, -top, top)};
}

vec2 autopilot::pilot::steer(const view& v, course wanted) const {
  const float heading_now = heading_of(v.forward), climb_now = climb_of(v.forward);
  // The stick follows the course's direction vector, whose heading and climb read back a
  // little off the course's own. Far enough past the full stick that rounding cannot matter,
  // the course's figures give the same stick without building the vector.
  float turn = wanted.heading - heading_now;  // both within ±180: one wrap is enough
  if (turn >= 180) turn -= 360;
  if (turn < -180) turn += 360;
  float climb = wanted.climb - climb_now;
  const bool short_of_steep = std::abs(wanted.climb) <= steep_climb;
  const bool full_turn = short_of_steep && std::abs(turn) >= full_stick_error + rounding_room &&
                         std::abs(turn) <= 180 - rounding_room;
  const bool full_climb =
      short_of_steep && std::abs(climb) >= full_stick_error / pitch_rate_ratio + rounding_room;
  if (!full_turn || !full_climb) {
    const vec3 direction = direction_of(wanted.heading, wanted.climb);
    if (!full_turn) turn = wrap_degrees(heading_of(direction) - heading_now);
    if (!full_climb) climb = climb_of(direction) - climb_now;
  }
  return {clamp(turn / full_stick_error, -1.0f, 1.0f),
          clamp(climb * pitch_rate_ratio / full_stick_error, -1.0f, 1.0f)};
}

void autopilot::pilot::choose_weapons(const view& v, command& c) {
  if (v.gun_heat >= v.gun_heat_max - gun_stop_below_max) gun_cooling_ = true;
  if (v.gun_heat <= v.gun_heat_max - gun_resume_below_max) gun_cooling_ = false;
  if (v.sniper_mode) {
    // Only a shot leaves sniper mode without a touch; the steering is damped until then.
    c.sniper_shot = true;
    return;
  }
  if (!v.body_at_rest) return;  // the flight model drops fire requests during a cobra
  c.fire = !v.gun_locked && !gun_cooling_ && in_line(v, v.gun_range, 0, 1, gun_aim_margin);
  c.sniper_shot = v.sniper_range > 0 && v.sniper_ready &&
                  in_line(v, v.sniper_range, sniper_min_range, sniper_aim_fraction, 0);
  // The sniper shot presses the shotgun's key too.
  c.shotgun = !c.sniper_shot && v.shotgun_range > 0 && v.shotgun_ready &&
              in_line(v, std::min(v.shotgun_range, shotgun_reach), 0, 1, 0);
  c.missile = v.has_missiles && v.missiles_ready &&
              std::any_of(sights_.begin(), sights_.end(), [](const sighting& s) {
                return s.distance <= missile_reach && s.cosine >= missile_cone;
              });
}

void autopilot::pilot::choose_manoeuvres(const view& v, const enemy_view* target, command& c) {
  bool energy = !v.energy_locked && v.body_at_rest;
  if (target && energy) {
    const sighting& s = sights_[static_cast<std::size_t>(target - v.enemies.data())];
    float d = s.distance;
    float cone = s.cosine;
    if (boosting_)
      boosting_ =
          d > boost_keep_distance && cone >= boost_keep_cone && v.energy_left > boost_keep_energy;
    else
      boosting_ = d > boost_start_distance && cone >= boost_start_cone &&
                  v.energy_left > boost_start_energy;
  } else {
    boosting_ = false;
  }

  bool pursued = false;
  for (std::size_t i = 0; i < v.enemies.size() && !pursued; ++i) {
    const enemy_view& e = v.enemies[i];
    pursued = sights_[i].distance < pursuer_distance && sights_[i].cosine < pursuer_behind &&
              glm::dot(normalized(v.position - e.position), e.forward) > pursuer_aim;
  }
  c.cobra = pursued && energy && v.energy_left >= cobra_energy &&
            v.time - last_cobra_ >= cobra_interval &&
            v.position.y - v.ground_below > cobra_min_height && v.up.y > cobra_min_upright;
  if (c.cobra) {
    last_cobra_ = v.time;
    boosting_ = false;
  }
  c.boost = boosting_;
}

// --- keyboard --------------------------------------------------------------------------

void autopilot::keyboard::feed(input_service& in, const command& c, bool sniper_mode, float now) {
  released_ = false;
  const vec2 dead = in.dead_zone();
  in.set_stick({stick_for_axis(c.stick.x, dead.x), stick_for_axis(c.stick.y, dead.y)});
  // In sniper mode a press of the gun's key would fire the sniper cannon instead.
  hold(in, "j", gun_held_, c.fire && !sniper_mode);
  boost(in, c, now);
  if (c.sniper_shot) {
    // The controls read "k" before "l": into sniper mode, then its shot, in one frame.
    if (!sniper_mode) tap(in, "k");
    tap(in, "l");
    return;
  }
  if (c.shotgun) tap(in, "l");
  if (c.missile) tap(in, "i");
}

void autopilot::keyboard::boost(input_service& in, const command& c, float now) {
  if (c.cobra && cobra_taps_left_ == 0) cobra_taps_left_ = cobra_taps;
  if (cobra_taps_left_ > 0) {
    hold(in, "space", boost_held_, false);
    tap(in, "space");
    --cobra_taps_left_;
    last_boost_press_ = now;
    return;
  }
  bool want = c.boost;
  if (want && !boost_held_) {
    if (now - last_boost_press_ < boost_press_gap) return;
    last_boost_press_ = now;
  }
  hold(in, "space", boost_held_, want);
}

void autopilot::keyboard::hold(input_service& in, const char* key, bool& held, bool want) {
  if (held == want) return;
  if (want)
    in.key_down(key);
  else
    in.key_up(key);
  held = want;
}

void autopilot::keyboard::release(input_service& in) {
  if (released_) return;
  hold(in, "j", gun_held_, false);
  hold(in, "space", boost_held_, false);
  in.set_stick({0, 0});
  cobra_taps_left_ = 0;
  released_ = true;
}

// --- reading the battle ----------------------------------------------------------------

namespace {

float ground_height(const world& w, const terrain* land, float x, float z) {
  if (land) return land->height_at(x, z);
  if (w.physics) {
    auto hit = w.physics->raycast({x, probe_top, z}, {0, -1, 0}, 2 * probe_top);
    if (hit && hit->tag() == "ground") return hit->point.y;
  }
  return 0;
}

// Whether land ahead could raise the climb the pilot asks for. Not while even the highest land
// anywhere stays under what the steepest dive it may choose clears: the height below then stands
// for the land ahead, and every decision comes out the same.
bool land_ahead_may_matter(const autopilot::view& v, float land_top) {
  const float top = v.max_climb - climb_margin;
  const float steepest = std::min({-top, top, (ceiling - v.position.y) * height_gain});
  const float floor = std::max(v.ground_below, land_top) + ground_clearance;
  return !((floor - v.position.y) * height_gain <= steepest);
}

void read_ground(const world& w, const plane_sys& flight, autopilot::land_top& tops,
                 autopilot::view& v) {
  terrain* land = w.find_component<terrain>();
  v.ground_below = ground_height(w, land, v.position.x, v.position.z);
  v.ground_ahead = v.ground_below;
  if (land && !land_ahead_may_matter(v, tops.of(*land))) return;
  vec3 path = normalized(vec3(v.forward.x, 0, v.forward.z)) *
              std::max(magnitude(v.velocity), flight.plane_speed);
  for (float t = look_ahead_step; t <= look_ahead_seconds; t += look_ahead_step) {
    vec3 p = v.position + path * t;
    v.ground_ahead = std::max(v.ground_ahead, ground_height(w, land, p.x, p.z));
  }
}

void read_weapons(const plane_sys& flight, autopilot::view& v) {
  if (const machinegun_sys* gun = flight.machinegun_sys.get()) {
    v.gun_range = gun->machinegun_dis;
    v.gun_heat = gun->machinegun_overheat_count;
    v.gun_heat_max = gun->machinegun_overheat_max;
    v.gun_locked = gun->machinegun_overheat;
  } else {
    v.gun_range = 0;
  }
  if (const shootgun_sys* shotgun = flight.shootgun_sys.get()) {
    v.shotgun_range = static_cast<float>(shotgun->shootgun_dis);
    v.shotgun_ready = shotgun->shootgun_reload <= 0;
  }
  if (const sniper_sys* sniper = flight.sniper_sys.get()) {
    v.sniper_range = sniper->sniper_dis;
    v.sniper_ready = sniper->sniper_reload <= 0;
  }
  if (const missile_con* launcher = flight.missile_con.get()) {
    v.has_missiles = true;
    v.missiles_ready = launcher->missile_reload <= 0;
  }
}

float hull_radius(const scene_object& o) {
  const collider* hull = o.get_component<collider>();
  if (!hull) return 0;
  vec3 s = o.lossy_scale();
  return hull->radius * std::max({s.x, s.y, s.z});
}

void read_enemies(const world& w, scene_object& me, autopilot::view& v) {
  scene_object& side = me.root();
  w.for_each_with_tag("Player", [&](scene_object& o) {
    if (&o.root() == &side) return;
    autopilot::enemy_view e;
    e.id = o.serial();
    e.position = o.position();
    e.forward = o.forward();
    const rigid_body* body = o.get_component<rigid_body>();
    e.velocity = body ? body->velocity() : vec3(0);
    e.radius = hull_radius(o);
    v.enemies.push_back(e);
  });
}

// The aircraft the main camera's controls steer, while they steer it. The view is filled anew
// in place: its list of enemies keeps its room from frame to frame.
bool read_view(const world& w, autopilot::land_top& tops, autopilot::main_controls& eye,
               autopilot::view& v) {
  const cam_sys* controls = eye.of(w);
  if (!controls || !controls->player || !controls->plane_sys) return false;
  const plane_sys& flight = *controls->plane_sys;
  if (flight.crash || (controls->ai_sys && controls->ai_sys->enabled())) return false;
  scene_object& me = *controls->player;

  std::vector<autopilot::enemy_view> room = std::move(v.enemies);
  room.clear();
  v = autopilot::view{};
  v.enemies = std::move(room);
  v.time = w.time.time();
  v.position = me.position();
  v.forward = me.forward();
  v.up = me.up();
  const rigid_body* body = me.get_component<rigid_body>();
  v.velocity = body ? body->velocity() : me.forward() * flight.plane_speed;
  v.turn_rate = flight.plane_rot;
  v.max_climb = flight.max_upangle;
  v.energy_left = flight.plane_enegy_max - flight.plane_enegy;
  v.energy_locked = flight.plane_out_enegy;
  v.body_at_rest = flight.body_at_rest() && flight.yanjingshe_time <= 0;
  v.sniper_mode = controls->sniper_mode;
  read_weapons(flight, v);
  read_ground(w, flight, tops, v);
  read_enemies(w, me, v);
  return true;
}

}  // namespace

// --- the system ------------------------------------------------------------------------

float autopilot::land_top::of(terrain& land) {
  // A unit over the grid's top covers the rounding of the heights between grid points.
  constexpr float rounding_cover = 1;
  if (land_.get() != &land) {
    land_ = &land;
    low_ = land.min_height();
    high_ = land.max_height();
  }
  const float scale = land.object().lossy_scale().y;
  return land.object().position().y + std::max(low_ * scale, high_ * scale) + rounding_cover;
}

const cam_sys* autopilot::main_controls::of(const world& w) {
  if (const cam_sys* held = controls_.get();
      held && held->object().active_in_hierarchy() && held->object().tag() == main_tag)
    return held;
  scene_object* eye = w.find_with_tag(main_tag);
  controls_ = eye ? eye->get_component<cam_sys>() : nullptr;
  return controls_.get();
}

autopilot& autopilot::attach(world& w) {
  auto pilot = std::make_unique<autopilot>();
  autopilot& attached = *pilot;
  w.add_system(std::move(pilot));
  return attached;
}

void autopilot::before_frame(world& w) {
  if (!read_view(w, land_top_, main_controls_, view_)) {
    keyboard_.release(w.input);
    return;
  }
  keyboard_.feed(w.input, pilot_.decide(view_), view_.sniper_mode, view_.time);
}

}  // namespace af
