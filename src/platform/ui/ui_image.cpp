/*
 * Turns a picture's reference rectangle into real pixels, the one source for both hit tests and
 * centres.
 */
#include "platform/ui/ui_image.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/overlay_layout.h"

namespace af {

vec4 ui_image::screen_rect() const {
  // Without a world there is no screen size to scale by.
  if (screen_pixels || !object().world()) return rect;
  const input_service& in = world().input;
  vec2 screen(static_cast<float>(in.screen_width()), static_cast<float>(in.screen_height()));
  return overlay_rect_on_screen(rect, screen, anchor());
}

overlay_anchor ui_image::anchor() const {
  return panel_anchor(object().parent()).value_or(overlay_anchor_of(rect));
}

// Calls anchor() on the panel found, which searches again from that panel's parent, so with nested
// panels the outermost one's edge wins.
std::optional<overlay_anchor> ui_image::panel_anchor(const scene_object* o) {
  for (; o; o = o->parent())
    if (auto* image = o->get_component<ui_image>(); image && image->is_panel())
      return image->anchor();
  return std::nullopt;
}

bool ui_image::hit_test(vec2 point) const {
  vec4 r = screen_rect();
  return point.x >= r.x && point.x < r.x + r.z && point.y >= r.y && point.y < r.y + r.w;
}

vec2 ui_image::centre() const {
  vec4 r = screen_rect();
  return vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
}

}  // namespace af
