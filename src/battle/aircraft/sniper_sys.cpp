/*
 * Runs one component in two roles, chosen by whether sniper_zidan is set. As the cannon it counts
 * down its reload, launches a visible shell and casts one ray that decides the hit; as the shell
 * it only flies forward until its life runs out. Damage comes from the ray through attack_enemy
 * and not from the shell, so the two keep separate speeds.
 */
#include "battle/aircraft/sniper_sys.h"

#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/weapon_shared.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/particle_emitter.h"

namespace af {

namespace {
constexpr float hit_shell_speed = 500;
// The visible shell is faster than the hit it stands for; it only shows the line of fire.
constexpr float tracer_shell_speed = 800;
constexpr float tracer_shell_life = 2;
constexpr float flash_scale = 1.5f;
constexpr int weapon_code = 2;
}  // namespace

void sniper_sys::describe(describer<sniper_sys>& d) {
  d.field("sniper_zidan", &sniper_sys::sniper_zidan)
      .field("sniper_fire_spark", &sniper_sys::sniper_fire_spark)
      .field("sniper_damage", &sniper_sys::sniper_damage, between(0, plane_info::max_hit_points))
      .field("sniper_dis", &sniper_sys::sniper_dis, between(0, 10000))
      .field("sniper_reload", &sniper_sys::sniper_reload, between(0, 3600))
      .field("sniper_reload_max", &sniper_sys::sniper_reload_max, between(0, 3600))
      .field("playername", &sniper_sys::playername)
      .field("net_ismine", &sniper_sys::net_ismine)
      .field("life", &sniper_sys::life, between(0, 3600));
}

void sniper_sys::start() {
  if (!is_shell()) {
    // The template stays hidden in the scene; launch_shell switches its copies on.
    sniper_zidan->set_active(false);
    if (sniper_fire_spark) sniper_fire_spark->set_local_scale(vec3(0));
  }
  life = tracer_shell_life;
}

void sniper_sys::update() {
  float dt = world().time.delta_time();
  if (is_shell())
    fly_shell(dt);
  else
    update_cannon(dt);
}

void sniper_sys::fly_shell(float dt) {
  object().translate(object().forward() * tracer_shell_speed * dt);
  // At speed 800 and a life of 2 seconds a shell covers about 1600 units before it is destroyed,
  // whatever the cannon hit.
  if (life <= 0)
    world().destroy(&object());
  else
    life -= dt;
}

void sniper_sys::update_cannon(float dt) {
  if (scene_object* spark = sniper_fire_spark.get()) shrink_flash(*spark, dt);
  if (sniper_reload > 0) sniper_reload -= dt;
}

void sniper_sys::sniper_fire() {
  // The shell test also guards launch_shell, which dereferences the template without checking it.
  if (sniper_reload > 0 || is_shell()) return;
  launch_shell();
  scene_object& cannon = object();
  auto hit = cast_weapon_ray(world(), cannon.position(), cannon.forward(), sniper_dis);
  if (hit && is_other_side(*hit, cannon)) start_routine(attack_enemy(hit->distance, hit->object));
  if (auto* burst = get_component<particle_emitter>()) burst->burst();
  if (sniper_fire_spark) sniper_fire_spark->set_local_scale(vec3(flash_scale));
  sniper_reload = sniper_reload_max;
  if (auto* sound = get_component<audio_source>()) sound->play();
}

void sniper_sys::launch_shell() {
  scene_object* shell =
      world().instantiate(*sniper_zidan, object().position(), object().rotation());
  shell->set_active(true);
}

routine sniper_sys::attack_enemy(float dis, object_ref enemy) {
  // A target 500 units away takes its damage after 1 second, while the tracer passes that point
  // after about 0.63 seconds.
  co_await wait_seconds(dis / hit_shell_speed);
  deal_gun_damage(enemy, sniper_damage, playername, weapon_code);
}

}  // namespace af
