#include "presentation/bianjie.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "presentation/material_alpha.h"

namespace af {

void bianjie::describe(describer<bianjie>& d) {
  d.field("player", &bianjie::player).field("warning", &bianjie::warning);
}

bool bianjie::outside(vec3 p) {
  return p.y < floor || p.y > ceiling || p.x > half_width || p.x < -half_width ||
         p.z > half_width || p.z < -half_width;
}

void bianjie::start() {
  set_material_alpha(object(), 0);
  warning = false;
}

void bianjie::update() {
  const float target = warning ? 1.0f : 0.0f;
  const float alpha = material_alpha(object());
  const float next = lerp(alpha, target, world().time.delta_time());
  // Nearly always hidden and staying so: no second round of lookups for the same value.
  if (next != alpha) set_material_alpha(object(), next);
  if (!player) return;
  warning = outside(player->position());
}

}  // namespace af
