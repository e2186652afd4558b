/*
 * Fires a burst of pellets as rays in one call and lets their damage land later. A shot goes off
 * only when the reload countdown, run down by update, has reached zero; the shot then refills it.
 * The rays are cast at once, and each one that meets an aircraft of the other side starts its own
 * attack_enemy routine, which waits out the flight time.
 */
#include "battle/aircraft/shootgun_sys.h"

#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/weapon_shared.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/particle_emitter.h"

namespace af {

namespace {
constexpr int pellet_range = 70;
constexpr int pellets_per_shot = 15;
// Up to atan 0.2, about 11 degrees, off the gun's axis each way.
constexpr float pellet_spread = 0.2f;
constexpr float pellet_speed = 200;
constexpr float flash_scale = 1.5f;
constexpr int weapon_code = 1;
}  // namespace

void shootgun_sys::describe(describer<shootgun_sys>& d) {
  d.field("shootgun_damage", &shootgun_sys::shootgun_damage, between(0, plane_info::max_hit_points))
      .field("shootgun_dis", &shootgun_sys::shootgun_dis, between(0, 10000))
      .field("shootgun_reload", &shootgun_sys::shootgun_reload, between(0, 3600))
      .field("shootgun_reload_max", &shootgun_sys::shootgun_reload_max, between(0, 3600))
      .field("playername", &shootgun_sys::playername)
      .field("net_ismine", &shootgun_sys::net_ismine)
      .field("shootgun_spark", &shootgun_sys::shootgun_spark);
}

void shootgun_sys::start() {
  // Replaces any distance set through the field earlier, so the range is changed through the
  // constant.
  shootgun_dis = pellet_range;
  if (shootgun_spark) shootgun_spark->set_local_scale(vec3(0));
}

void shootgun_sys::update() {
  float dt = world().time.delta_time();
  if (scene_object* spark = shootgun_spark.get()) shrink_flash(*spark, dt);
  if (shootgun_reload > 0) shootgun_reload -= dt;
}

void shootgun_sys::shootgun_fire() {
  if (shootgun_reload > 0) return;
  for (int i = 0; i < pellets_per_shot; ++i) fire_pellet();
  if (auto* burst = get_component<particle_emitter>()) burst->burst();
  if (shootgun_spark) shootgun_spark->set_local_scale(vec3(flash_scale));
  shootgun_reload = shootgun_reload_max;
  if (auto* sound = get_component<audio_source>()) sound->play();
}

void shootgun_sys::fire_pellet() {
  scene_object& gun = object();
  // The two offsets are independent and fill a square: with both at 0.2 a pellet leaves about 16
  // degrees off the axis.
  float a = world().random.range(-pellet_spread, pellet_spread);
  float b = world().random.range(-pellet_spread, pellet_spread);
  vec3 direction = glm::normalize(gun.forward() + gun.up() * a + gun.right() * b);
  auto hit = cast_weapon_ray(world(), gun.position(), direction, static_cast<float>(shootgun_dis));
  if (hit && is_other_side(*hit, gun)) start_routine(attack_enemy(hit->distance, hit->object));
}

routine shootgun_sys::attack_enemy(float dis, object_ref enemy) {
  // The hit is already decided here, so moving away during the wait does not avoid it. At 70 units
  // the damage lands after 0.35 seconds.
  co_await wait_seconds(dis / pellet_speed);
  deal_gun_damage(enemy, shootgun_damage, playername, weapon_code);
}

}  // namespace af
