/*
 * Runs a gun with one or more barrels that fires volleys while fire_time lasts, heats up with each
 * volley and locks when too hot. update() handles trigger, heat, the wait between volleys and the
 * visible effects, in that order. A volley casts one ray per barrel, fits the tracer to the hit
 * and starts a routine that deals the damage later. start() has to come first, since it builds the
 * per-barrel arrays, which share one index.
 */
#include "battle/aircraft/machinegun_sys.h"

#include <algorithm>

#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/weapon_shared.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"

namespace af {

namespace {
constexpr float gun_range = 130;
constexpr float volley_interval = 0.1f;
// Volleys come at least 0.1 s apart, so they add at most about 2 heat a second; heat builds up
// over a long burst only when machinegun_coolspeed is below that.
constexpr float heat_per_volley = 0.2f;
constexpr float bullet_speed = 300;
constexpr int weapon_code = 0;
// Tracers: particles fly at 350 units per second, so a lifetime of d / 350 ends them at the
// hit; 2400 / d keeps a short stream as dense as a long one.
constexpr float tracer_speed = 350;
constexpr float tracer_density = 2400;
constexpr float open_sky_lifetime = 1;
constexpr float open_sky_emission = 8;
// A ray that starts right at a surface would make the emission rate unbounded.
constexpr float shortest_tracer = 1;

void set_emission(particle_emitter& e, float lifetime, float emission) {
  e.min_energy = e.max_energy = lifetime;
  e.min_emission = e.max_emission = emission;
}

// Accepts null, and calls set_enabled() only on a real change, so it can run every frame.
void switch_on(component* c, bool on) {
  if (c && c->enabled() != on) c->set_enabled(on);
}
}  // namespace

void machinegun_sys::describe(describer<machinegun_sys>& d) {
  d.field("machinegun_damage", &machinegun_sys::machinegun_damage,
          between(0, plane_info::max_hit_points))
      .field("machinegun_coolspeed", &machinegun_sys::machinegun_coolspeed, between(0, 1000))
      .field("machinegun_overheat_max", &machinegun_sys::machinegun_overheat_max, between(0, 10000))
      .field("machinegun_dis", &machinegun_sys::machinegun_dis, between(0, 10000))
      .field("playername", &machinegun_sys::playername)
      .field("machinegun_overheat_count", &machinegun_sys::machinegun_overheat_count,
             between(0, 10000))
      .field("fire_time", &machinegun_sys::fire_time, between(0, 3600))
      .field("weapon_fire", &machinegun_sys::weapon_fire)
      .field("weapon_effect", &machinegun_sys::weapon_effect)
      .field("next_shoot", &machinegun_sys::next_shoot)
      .field("machinegun_overheat", &machinegun_sys::machinegun_overheat)
      .field("machinegun_p_energy", &machinegun_sys::machinegun_p_energy, between(0, 10000))
      .field("net_ismine", &machinegun_sys::net_ismine);
}

void machinegun_sys::start() {
  // This replaces any value machinegun_dis was given before the start.
  machinegun_dis = gun_range;
  machinegun_overheat_count = 0;
  machinegun_overheat = false;
  fire_time = 0;
  next_shoot = 0;
  sound_ = get_component<audio_source>();
  const auto& barrels = object().children();
  weapon_fire.assign(barrels.size(), {});
  weapon_effect.assign(barrels.size(), {});
  tracers_.assign(barrels.size(), {});
  flashes_.assign(barrels.size(), {});
  for (std::size_t i = 0; i < barrels.size(); ++i) {
    weapon_fire[i] = barrels[i];
    tracers_[i] = barrels[i]->get_component<particle_emitter>();
    // Every part of a barrel starts hidden; the last one is its muzzle flash.
    for (scene_object* part : barrels[i]->children()) {
      weapon_effect[i] = part;
      flashes_[i] = part->get_component<renderer>();
      switch_on(flashes_[i].get(), false);
    }
  }
}

void machinegun_sys::update() {
  float dt = world().time.delta_time();
  // Heat runs after the trigger, so a volley that reaches the limit locks the gun in the same
  // frame. The wait counts down even with the trigger released, so a new burst can't skip it.
  run_trigger(dt);
  run_heat(dt);
  if (next_shoot > 0) next_shoot -= dt;
  show_barrel_effects();
}

void machinegun_sys::run_trigger(float dt) {
  audio_source* sound = sound_.get();
  if (fire_time <= 0) {
    switch_on(sound, false);
    return;
  }
  // Time runs off even while the gun is locked, so a burst that falls within the lock is lost
  // rather than postponed.
  fire_time -= dt;
  if (next_shoot <= 0 && !machinegun_overheat) {
    gun_fire();
    machinegun_overheat_count += heat_per_volley;
  }
  switch_on(sound, !machinegun_overheat);
}

void machinegun_sys::run_heat(float dt) {
  // The lock sets at the maximum but clears only once the heat is down to zero. With a maximum of
  // 10 and a cooling speed of 2, the gun stays silent for about five seconds.
  if (machinegun_overheat_count <= 0) {
    machinegun_overheat = false;
    return;
  }
  if (machinegun_overheat_count >= machinegun_overheat_max) machinegun_overheat = true;
  machinegun_overheat_count -= dt * machinegun_coolspeed;
}

void machinegun_sys::show_barrel_effects() {
  bool firing = fire_time > 0 && !machinegun_overheat;
  // An idle gun's barrels are already dark: nothing to redo every frame.
  if (!firing && !barrels_lit_) return;
  // Remembering the last state gives one more pass after firing stops, which switches tracers and
  // flashes off.
  barrels_lit_ = firing;
  for (std::size_t i = 0; i < weapon_fire.size(); ++i) {
    scene_object* barrel = weapon_fire[i].get();
    if (!barrel) continue;
    particle_emitter* tracer = tracers_[i].get();
    renderer* flash = flashes_[i].get();
    if (!firing) {
      if (tracer) tracer->set_emitting(false);
      switch_on(flash, false);
      continue;
    }
    if (tracer) tracer->set_emitting(true);
    // Toggling each frame makes the flash flicker at the frame rate, independent of the volleys.
    if (flash) flash->set_enabled(!flash->enabled());
    // The roll only shows (the barrel turns about its own axis), but its draw is the fight's.
    const int roll = world().random.range(0, 360);
    // The draw comes before this check so that the random sequence advances equally whether or not
    // the world is drawn; moving it below would shift every later draw.
    if (!world().drawn) continue;
    vec3 angles = barrel->local_euler_angles();
    angles.z = static_cast<float>(roll);
    barrel->set_local_euler_angles(angles);
  }
}

void machinegun_sys::gun_fire() {
  machinegun_p_energy = open_sky_lifetime;
  for (std::size_t i = 0; i < weapon_fire.size(); ++i)
    if (weapon_fire[i]) fire_barrel(*weapon_fire[i], tracers_[i].get());
  next_shoot = volley_interval;
}

void machinegun_sys::fire_barrel(scene_object& barrel, particle_emitter* tracer) {
  // The ray starts at the barrel but follows the gun object's forward, so the barrel's roll has no
  // influence on aim.
  auto hit = cast_weapon_ray(world(), barrel.position(), object().forward(), machinegun_dis);
  if (!hit) {
    // A hit within 130 units leaves a lifetime of at most 130 / 350 = 0.37 s, so a lifetime equal
    // to the open-sky value of 1 is taken as already set.
    if (tracer && tracer->min_energy != machinegun_p_energy)
      set_emission(*tracer, machinegun_p_energy, open_sky_emission);
    return;
  }
  if (is_other_side(*hit, object())) start_routine(attack_enemy(hit->distance, hit->object));
  if (tracer) {
    // A hit at 70 units gives a lifetime of 0.2 s and about 34 particles a second; one at 0.5
    // units counts as 1 and gives 2400.
    float d = std::max(hit->distance, shortest_tracer);
    set_emission(*tracer, d / tracer_speed, tracer_density / d);
  }
}

// The hit is settled when the ray is cast: the target's movement during the delay, 0.43 s at 130
// units, changes nothing. The reference is taken by value so the routine keeps its own across the
// wait, while the damage is read when the wait ends.
routine machinegun_sys::attack_enemy(float dis, object_ref enemy) {
  co_await wait_seconds(dis / bullet_speed);
  deal_gun_damage(enemy, machinegun_damage, playername, weapon_code);
}

}  // namespace af
