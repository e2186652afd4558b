#pragma once
// What the guns share: their rays, which hits count, the delayed damage and the muzzle flash.
#include <optional>
#include <string>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace af {

class scene_object;
class world;

// No hit when the world has no physics (the menu scenes).
std::optional<ray_hit> cast_weapon_ray(af::world& w, vec3 origin, vec3 direction,
                                       float max_distance);
// A living aircraft of the other side: tagged "Player" and under another scene root.
bool is_other_side(const ray_hit& hit, scene_object& weapon);
// The end of a delayed hit: the target may be gone or may not be an aircraft at all.
void deal_gun_damage(const object_ref& enemy, int damage, const std::string& attacker,
                     int weapon_code);
// A flash shown by its scale shrinks to exactly nothing.
void shrink_flash(scene_object& flash, float dt);

}  // namespace af
