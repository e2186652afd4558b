/*
 * Reads one alpha but writes to all three component kinds, so that a renderer, picture and caption
 * on one object fade together.
 */
#include "presentation/material_alpha.h"

#include "platform/core/scene_object.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"

namespace af {

float material_alpha(const scene_object& o) {
  if (auto* r = o.get_component<renderer>()) return r->colour.a;
  if (auto* image = o.get_component<ui_image>()) return image->colour.a;
  if (auto* label = o.get_component<ui_label>()) return label->colour.a;
  // Zero is also what a fully transparent object gives, so a caller cannot tell the two apart.
  return 0;
}

void set_material_alpha(scene_object& o, float alpha) {
  if (auto* r = o.get_component<renderer>()) r->colour.a = alpha;
  if (auto* image = o.get_component<ui_image>()) image->colour.a = alpha;
  if (auto* label = o.get_component<ui_label>()) label->colour.a = alpha;
}

}  // namespace af
