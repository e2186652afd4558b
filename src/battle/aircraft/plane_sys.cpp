/*
 * Turns a pilot's commands into flight and hands fire orders to the weapons. Each update steers
 * or, after a crash, dives; then jolt, boost, body pitch and energy adjust plane_addspeed and
 * down_speed, and their sum goes to the rigid body as one velocity. late_update afterwards levels
 * the wings or spins the wreck. plane_enegy counts energy spent, not energy left: 0 is fully
 * rested and plane_enegy_max is exhausted. The two cannons and the machine gun wait until the body
 * is back at its rest pitch.
 */
#include "battle/aircraft/plane_sys.h"

#include <cmath>

#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace af {

namespace {
constexpr float energy_recovery_per_second = 0.4f;
constexpr float pitch_rate_divisor = 1.5f;  // pitch turns slower than yaw
constexpr float bank_gain = 5.0f;
constexpr float bank_right = 280.0f;  // right wing 80 degrees down
constexpr float bank_left = 80.0f;
constexpr float wing_level_rate = 2.0f;
constexpr float crash_turn_gain = 3.0f;
constexpr float crash_nose_drop = 0.3f;  // per second, added to the frozen pitch command
constexpr float crash_speed_gain = 8.0f;
constexpr float crash_spin = 250.0f;
constexpr float crash_jolt_amplitude = 15.1f;
constexpr float crash_jolt_gain = 50.0f;
constexpr float flight_jolt_amplitude = 7.1f;
constexpr float flight_jolt_gain = 25.0f;
constexpr float cobra_damping = 0.2f;
constexpr float cobra_energy_cost = 1.5f;
constexpr float cobra_body_pitch = 10.0f;
constexpr float cobra_pitch_rate = 170.0f;
constexpr float body_return_rate = 150.0f;
constexpr float cobra_lift_rate = 9.0f;
constexpr float lift_decay_rate = 5.0f;
constexpr float lift_forward_loss = 1.5f;
constexpr float lift_up_gain = 2.5f;
constexpr float boost_ease_rate = 2.0f;
constexpr float boost_wobble = 15.0f;
constexpr float engine_volume_per_speed = 0.1f;
constexpr float sniper_recoil = 1.0f;    // times plane_speed
constexpr float shootgun_recoil = 1.5f;  // times plane_speed
// Reading 80 degrees back from a rotation can come out a few 1e-5 low.
constexpr float rest_pitch_tolerance = 1e-3f;
}  // namespace

void plane_sys::describe(describer<plane_sys>& d) {
  d.field("machinegun_damage", &plane_sys::machinegun_damage,
          between(0, plane_info::max_hit_points))
      .field("shootgun_damage", &plane_sys::shootgun_damage, between(0, plane_info::max_hit_points))
      .field("sniper_damage", &plane_sys::sniper_damage, between(0, plane_info::max_hit_points))
      .field("missile_damage", &plane_sys::missile_damage, between(0, plane_info::max_hit_points))
      .field("missile_count", &plane_sys::missile_count, between(0, 1000))
      .field("plane_speed", &plane_sys::plane_speed, between(0, 1000))
      .field("plane_rot", &plane_sys::plane_rot, between(0, 3600))
      .field("max_upangle", &plane_sys::max_upangle, between(0, 90))
      .field("plane_enegy_max", &plane_sys::plane_enegy_max, between(0, 10000))
      .field("plane_enegy_speed", &plane_sys::plane_enegy_speed, between(0, 1000))
      .field("plane_enegy", &plane_sys::plane_enegy, between(0, 10000))
      .field("plane_out_enegy", &plane_sys::plane_out_enegy)
      .field("machinegun_sys", &plane_sys::machinegun_sys)
      .field("sniper_sys", &plane_sys::sniper_sys)
      .field("shootgun_sys", &plane_sys::shootgun_sys)
      .field("missile_con", &plane_sys::missile_con)
      .field("plane_body", &plane_sys::plane_body)
      .field("plane_info", &plane_sys::plane_info)
      .field("move_dir", &plane_sys::move_dir)
      .field("fly_dir", &plane_sys::fly_dir)
      .field("crash", &plane_sys::crash)
      .field("been_hit", &plane_sys::been_hit)
      .field("addspeed", &plane_sys::addspeed)
      .field("addspeed_time", &plane_sys::addspeed_time, between(0, 3600))
      .field("plane_addspeed", &plane_sys::plane_addspeed, between(0, 1000))
      .field("machinegun_firetime", &plane_sys::machinegun_firetime, between(0, 3600))
      .field("yanjingshe_time", &plane_sys::yanjingshe_time, between(0, 3600))
      .field("down_speed", &plane_sys::down_speed)
      .field("stop", &plane_sys::stop)
      .method("setup_main_player", &plane_sys::setup_main_player)
      .method("do_yanjingshe", &plane_sys::do_yanjingshe)
      .method("do_addspeed", &plane_sys::do_addspeed)
      .method("sniper_fire", &plane_sys::sniper_fire)
      .method("shootgun_fire", &plane_sys::shootgun_fire)
      .method("missile_fire", &plane_sys::missile_fire)
      .method("sniper_rpc", &plane_sys::sniper_rpc)
      .method("shootgun_RPC", &plane_sys::shootgun_RPC);
}

void plane_sys::start() {
  plane_enegy_speed = energy_recovery_per_second;
  hand_over_damage();
  // The launcher gets its values only here; setup_main_player renews those of the three guns
  // alone.
  if (missile_con) {
    missile_con->damage = static_cast<int>(missile_damage);
    missile_con->missile_count = missile_count;
  }
}

void plane_sys::hand_over_damage() {
  if (machinegun_sys) {
    machinegun_sys->net_ismine = true;
    machinegun_sys->machinegun_damage = static_cast<int>(machinegun_damage);
  }
  if (sniper_sys) {
    sniper_sys->net_ismine = true;
    sniper_sys->sniper_damage = static_cast<int>(sniper_damage);
  }
  if (shootgun_sys) {
    shootgun_sys->net_ismine = true;
    shootgun_sys->shootgun_damage = static_cast<int>(shootgun_damage);
  }
}

void plane_sys::setup_main_player() {
  hand_over_damage();
  if (plane_info) plane_info->plane_hp = plane_info->max_hp;
}

void plane_sys::update() {
  float dt = world().time.delta_time();
  float jolt_amplitude = flight_jolt_amplitude;
  float jolt_gain = flight_jolt_gain;
  // This choice comes before hit_jolt because crash_dive replaces the jolt strengths with the
  // stronger crash values.
  if (crash)
    crash_dive(dt, jolt_amplitude, jolt_gain);
  else
    steer(dt);
  hit_jolt(dt, jolt_amplitude, jolt_gain);
  boost(dt);
  engine_sound();
  body_pitch_and_lift(dt);
  energy(dt);
  scene_object& o = object();
  // down_speed trades forward speed for lift. With plane_speed 25, no added speed and down_speed
  // 10, the aircraft moves 10 forward and 25 up.
  plane_move(o.forward() * (plane_speed + plane_addspeed - lift_forward_loss * down_speed) +
             o.up() * (lift_up_gain * down_speed));
  feed_machinegun(dt);
}

void plane_sys::crash_dive(float dt, float& jolt_amplitude, float& jolt_gain) {
  scene_object& o = object();
  // fly_dir is no longer refreshed from the pilot, so the wreck goes on with its last turn. The
  // growing pitch command makes it drop faster, by 0.9 degrees per second more each second.
  o.set_local_euler_angles(o.local_euler_angles() + vec3(fly_dir.x * dt * crash_turn_gain,
                                                         fly_dir.y * dt * crash_turn_gain, 0));
  fly_dir.x += crash_nose_drop * dt;
  // boost eases plane_addspeed back toward 0 in the same frame, so without a jolt or a running
  // boost the gain levels off near 4.
  plane_addspeed += crash_speed_gain * dt;
  jolt_amplitude = crash_jolt_amplitude;
  jolt_gain = crash_jolt_gain;
}

void plane_sys::steer(float dt) {
  // fly_dir holds angles: x is pitch, where up is negative, and y is yaw. A move_dir of (0.6, 0.3)
  // gives (-0.2, 0.6).
  fly_dir = vec2(-move_dir.y / pitch_rate_divisor, move_dir.x);
  // Steering is weak during the manoeuvre and returns gradually: with 0.8 seconds left the factor
  // is 0.2, and it nears 1 as the time runs out.
  if (yanjingshe_time > 0) fly_dir *= cobra_damping / (yanjingshe_time + cobra_damping);
  scene_object& o = object();
  // The bank works on the turned angles as they read back.
  vec3 e = euler_bands(o.local_euler_angles() +
                       vec3(fly_dir.x * dt * plane_rot, fly_dir.y * dt * plane_rot, 0));
  if (fly_dir.y != 0) bank_step(e, dt);
  write_under_climb_limit(e);
}

// Moves the roll by a share of its distance to the bank limit, so it slows down as it gets there.
// With fly_dir.y at 1 and dt at 0.02 the step is -0.1: a roll of 340 becomes 334 on its way to
// 280, and a left roll of 10 becomes 3. The angles must read from 0 to 360 for the split at 180 to
// work.
void plane_sys::bank_step(vec3& e, float dt) const {
  float step = -fly_dir.y * dt * bank_gain;
  e.z += e.z >= 180 ? step * (e.z - bank_right) : step * (bank_left - e.z);
}

// The climb limit holds the angles as they read back. Where those are the local ones, what
// they read back is known before the write, and one write does.
void plane_sys::write_under_climb_limit(vec3 e) {
  scene_object& o = object();
  if (o.unturned_parent()) {
    vec3 read = euler_bands(e);
    o.set_local_euler_angles(hold_under_climb_limit(read) ? read : e);
    return;
  }
  o.set_local_euler_angles(e);
  // Under a turned parent the world pitch differs from the local one, so it can only be read after
  // the write, and a second write follows only if the limit was passed.
  vec3 world_angles = o.euler_angles();
  if (hold_under_climb_limit(world_angles)) o.set_euler_angles(world_angles);
}

// Expects pitch as it reads back: 0 to 90 for nose down, 270 to 360 for nose up. With max_upangle
// at 60, 75 becomes 60 and 280 becomes 300. Returns whether the pitch was held, so callers can
// tell if e is to be written.
bool plane_sys::hold_under_climb_limit(vec3& e) const {
  if (e.x >= max_upangle && e.x <= 90) {
    e.x = max_upangle;
  } else if (e.x >= 270 && e.x <= 360 - max_upangle) {
    e.x = 360 - max_upangle;
  } else {
    return false;
  }
  return true;
}

void plane_sys::hit_jolt(float dt, float amplitude, float gain) {
  if (been_hit <= 0) return;
  been_hit -= dt;
  scene_object& o = object();
  o.translate(o.up() * world().random.range(-amplitude, amplitude) * dt);
  // A hit of 0.1 seconds adds about 2.5 to plane_addspeed in normal flight, and the 0.07 seconds
  // of a crash about 3.5, before boost eases it away.
  plane_addspeed += gain * dt;
}

// Eases plane_addspeed toward a target near plane_speed, which about doubles the speed, or toward
// 0 when no boost is allowed. The boost time runs down even while the manoeuvre or a lack of
// energy holds the boost back.
void plane_sys::boost(float dt) {
  if (addspeed_time <= 0) {
    addspeed = false;
    plane_addspeed = lerp(plane_addspeed, 0, boost_ease_rate * dt);
    return;
  }
  addspeed_time -= dt;
  if (!addspeed || yanjingshe_time > 0 || plane_enegy >= plane_enegy_max || plane_out_enegy) {
    plane_addspeed = lerp(plane_addspeed, 0, boost_ease_rate * dt);
    return;
  }
  float t = world().time.time();
  float target = plane_speed + boost_wobble * std::sin(29 * t) * std::cos(8 * t);
  plane_addspeed = lerp(plane_addspeed, target, boost_ease_rate * dt);
  // energy takes 0.4 per second off again at the default rate, so boosting costs 0.6 net: a
  // maximum of 3 lasts 5 seconds from rest.
  plane_enegy += dt;
}

void plane_sys::engine_sound() {
  audio_source* sound = engine_sound_.get();
  if (!sound) {
    const scene_object* body = plane_body.get();
    if (!body) return;
    // Looked up on first use and kept; while the body has no sound source the search is repeated
    // each frame.
    engine_sound_ = body->get_component<audio_source>();
    sound = engine_sound_.get();
  }
  // Full volume is reached at an added speed of 10; the negative values after cannon recoil give
  // silence.
  if (sound) sound->volume = clamp(plane_addspeed * engine_volume_per_speed, 0.0f, 1.0f);
}

// During the manoeuvre the body swings up from its rest pitch while down_speed rises toward
// plane_speed; afterwards both go back. From 80 degrees the swing to 10 takes about 0.4 seconds
// and the return slightly longer, and the guns stay silent until it is complete.
void plane_sys::body_pitch_and_lift(float dt) {
  float pitch = body_pitch();
  if (yanjingshe_time <= 0) {
    if (body_at_rest()) {
      if (pitch != body_rest_pitch) set_body_pitch(body_rest_pitch);
    } else {
      // Never past the rest pitch in one step: beyond 90 the Euler read-back flips.
      set_body_pitch(std::fmin(pitch + body_return_rate * dt, body_rest_pitch));
    }
    down_speed = lerp(down_speed, 0, lift_decay_rate * dt);
  } else {
    yanjingshe_time -= dt;
    // Likewise never below 0, where it would read back as 360.
    if (pitch >= cobra_body_pitch) set_body_pitch(std::fmax(pitch - cobra_pitch_rate * dt, 0.0f));
    down_speed = lerp(down_speed, plane_speed, cobra_lift_rate * dt);
  }
}

// Exhaustion lasts until the energy is fully recovered: once the maximum is reached,
// plane_out_enegy blocks boost and manoeuvre until the count is back at 0. With a maximum of 3 and
// 0.4 per second that is 7.5 seconds.
void plane_sys::energy(float dt) {
  if (plane_enegy <= 0) {
    plane_out_enegy = false;
    return;
  }
  plane_enegy -= dt * plane_enegy_speed;
  if (plane_enegy >= plane_enegy_max && !plane_out_enegy) plane_out_enegy = true;
}

void plane_sys::feed_machinegun(float dt) {
  // Returning before the subtraction pauses the trigger time while the body is pitched, so the
  // burst resumes afterwards instead of being lost.
  if (machinegun_firetime <= 0 || !body_at_rest()) return;
  af::machinegun_sys* gun = machinegun_sys.get();
  if (!gun) return;
  gun->fire_time = machinegun_firetime;
  machinegun_firetime -= dt;
}

void plane_sys::late_update() {
  scene_object& o = object();
  vec3 e = o.local_euler_angles();
  if (crash)
    e.z += crash_spin * world().time.delta_time();
  else
    e.z = lerp(e.z, e.z >= 180 ? 360.0f : 0.0f, wing_level_rate * world().time.delta_time());
  o.set_local_euler_angles(e);
}

void plane_sys::plane_move(vec3 velocity) {
  rigid_body* body = body_.get();
  if (!body) {
    body_ = get_component<rigid_body>();
    body = body_.get();
  }
  // stop sends a zero velocity every frame rather than skipping the call, so the body does not
  // drift on with its last speed.
  if (body) body->set_velocity(stop ? vec3(0) : velocity);
}

// A time of 0 ends the manoeuvre early. Any other time starts one only with 1.5 energy to spare,
// so at a maximum of 3 the count may be at most 1.5; a refused call leaves a running manoeuvre
// alone.
void plane_sys::do_yanjingshe(float time_in) {
  if (time_in != 0 && plane_enegy <= plane_enegy_max - cobra_energy_cost && !plane_out_enegy &&
      body_at_rest()) {
    yanjingshe_time = time_in;
    plane_enegy += cobra_energy_cost;
    return;
  }
  if (time_in == 0) yanjingshe_time = 0;
}

// Replaces any time left, so calls do not add up; a time of 0 ends the boost at the next update.
void plane_sys::do_addspeed(float time_long) {
  addspeed_time = time_long;
  addspeed = true;
}

void plane_sys::sniper_fire() {
  // Pilots call this many times a second while the cannon reloads: nothing happens then.
  if (!sniper_sys || sniper_sys->sniper_reload > 0 || !body_at_rest()) return;
  // Recoil cancels the forward speed at once, and boost then eases it back: at plane_speed 25 the
  // sniper shot leaves 0, the stronger shootgun recoil -12.5.
  if (sniper_sys->sniper_reload <= 0) plane_addspeed = -sniper_recoil * plane_speed;
  sniper_sys->sniper_fire();
}

void plane_sys::shootgun_fire() {
  if (!shootgun_sys || shootgun_sys->shootgun_reload > 0 || !body_at_rest()) return;
  if (shootgun_sys->shootgun_reload <= 0) plane_addspeed = -shootgun_recoil * plane_speed;
  shootgun_sys->shootgun_fire();
}

void plane_sys::missile_fire(bool isplayer) {
  // The launcher checks its own reload. Unlike the guns, missiles may leave while the body is
  // pitched up.
  if (missile_con) start_routine(missile_con->missile_fire(isplayer));
}

// This and shootgun_RPC go straight to the weapon, without the recoil, reload and pitch checks
// made above.
void plane_sys::sniper_rpc() {
  if (sniper_sys) sniper_sys->sniper_fire();
}

void plane_sys::shootgun_RPC() {
  if (shootgun_sys) shootgun_sys->shootgun_fire();
}

float plane_sys::body_pitch() const {
  // One handle lookup: asked several times a frame per aircraft.
  const scene_object* body = plane_body.get();
  // An aircraft without a body counts as being at rest, so its weapons are not blocked.
  return body ? body->local_euler_angles().x : body_rest_pitch;
}

bool plane_sys::body_at_rest() const {
  return body_pitch() >= body_rest_pitch - rest_pitch_tolerance;
}

void plane_sys::set_body_pitch(float pitch) {
  scene_object* body = plane_body.get();
  if (!body) return;
  // The other two angles are read back and written unchanged, so only the pitch moves.
  vec3 e = body->local_euler_angles();
  e.x = pitch;
  body->set_local_euler_angles(e);
}

}  // namespace af
