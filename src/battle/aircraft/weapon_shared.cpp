/*
 * Carries a gun's hit from ray to damage: the gun casts, asks whether the target counts, waits in
 * its own routine, then hands over the damage.
 */
#include "battle/aircraft/weapon_shared.h"

#include "battle/aircraft/plane_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr const char* aircraft_tag = "Player";
constexpr float flash_shrink_per_second = 19;
}  // namespace

std::optional<ray_hit> cast_weapon_ray(af::world& w, vec3 origin, vec3 direction,
                                       float max_distance) {
  if (!w.physics) return std::nullopt;
  return w.physics->raycast(origin, direction, max_distance);
}

bool is_other_side(const ray_hit& hit, scene_object& weapon) {
  // Comparing roots excludes the weapon's own aircraft, and also enemies that share the spawner as
  // their root.
  return hit.tag() == aircraft_tag && &hit.object->root() != &weapon.root();
}

void deal_gun_damage(const object_ref& enemy, int damage, const std::string& attacker,
                     int weapon_code) {
  if (!enemy) return;
  if (auto* info = enemy->get_component<plane_info>())
    info->gotdamage(damage, attacker, weapon_code);
}

void shrink_flash(scene_object& flash, float dt) {
  vec3 scale = flash.local_scale();
  // The last step may overshoot below zero; the next call then takes the other branch and sets
  // exact zero. A flash of 1.5 lasts about 0.08 seconds.
  if (scale.x > 0)
    flash.set_local_scale(scale - vec3(flash_shrink_per_second * dt));
  else if (scale != vec3(0))
    flash.set_local_scale(vec3(0));
}

}  // namespace af
