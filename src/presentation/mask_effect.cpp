/*
 * Moves the object's alpha towards mask_alpha at a fixed rate; dark and bright only set that
 * target.
 */
#include "presentation/mask_effect.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "presentation/material_alpha.h"

namespace af {

void mask_effect::describe(describer<mask_effect>& d) {
  d.field("mask_alpha", &mask_effect::mask_alpha, between(0, 1))
      .method("dark", &mask_effect::dark)
      .method("bright", &mask_effect::bright);
}

void mask_effect::start() {
  if (auto* r = get_component<renderer>()) r->set_enabled(true);
  mask_alpha = 1;
  set_material_alpha(object(), 1);
}

void mask_effect::update() {
  // Read back from the object, so a reversal in mid-fade continues from the present opacity. A
  // frame of 0.02 s moves it by 0.03.
  const float alpha = material_alpha(object());
  if (alpha != mask_alpha)
    set_material_alpha(object(),
                       move_towards(alpha, mask_alpha, fade_rate * world().time.delta_time()));
}

}  // namespace af
