#pragma once
// A picture on the screen overlay. Shown while the component is enabled and its object active;
// later-created pictures lie on top. Headless it only keeps state.
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/overlay_layout.h"

namespace af {

class ui_image : public typed_component<ui_image> {
 public:
  static constexpr const char* type_name = "ui_image";
  std::string texture;
  // x, y, width, height in pixels from the bottom-left corner of the 1280 x 720 reference
  // screen (see overlay_layout.h), or of the real screen when laid out by code from its size.
  vec4 rect{0, 0, 0, 0};
  vec4 colour{1, 1, 1, 1};
  bool screen_pixels = false;
  // False for a picture laid over the controls (a sight, a vignette): clicks pass through it.
  bool clickable = true;
  // The texture is drawn as the square of the rectangle's height (or width, if narrower)
  // centred in it; its edge pixels stretch over the rest, so a round sight stays round.
  bool square_texture = false;
  // Pictures and labels of a lower layer lie under those of a higher one, whatever their
  // order: screen effects (tints, warnings) sit below the HUD and the panels.
  int layer = 0;
  // A panel in front: the whole screen behind it is dimmed by black of this opacity and takes
  // no clicks while it is shown.
  float dim_behind = 0;

  static void describe(describer<ui_image>& d) {
    d.field("texture", &ui_image::texture)
        .field("rect", &ui_image::rect)
        .field("colour", &ui_image::colour, between(0, 1))
        .field("screen_pixels", &ui_image::screen_pixels)
        .field("clickable", &ui_image::clickable)
        .field("square_texture", &ui_image::square_texture)
        .field("layer", &ui_image::layer)
        .field("dim_behind", &ui_image::dim_behind, between(0, 1));
  }

  // The rectangle alone, shown or hidden: the battle controls test hidden buttons' rectangles.
  // The point is in real screen pixels. Left and bottom edges are inside, right and top edges
  // outside, so neighbours never share a point.
  bool hit_test(vec2 point) const;
  // Whether a click at the point stops at this picture (or at what lies on it).
  bool takes_click(vec2 point) const { return clickable && (dim_behind > 0 || hit_test(point)); }
  bool shown() const { return active_and_enabled(); }
  // The rectangle on the real screen.
  vec4 screen_rect() const;
  // On the real screen.
  vec2 centre() const;

  // A picture narrower than the reference screen, placed on it, is a panel: what lies on it
  // (its children's pictures and labels, and labels on its own object) keeps to its edge.
  bool is_panel() const { return !screen_pixels && rect.z < overlay_reference_size.x; }
  // The edge this picture keeps to: that of the panel it lies on, else its own.
  overlay_anchor anchor() const;
  // The edge of the nearest panel on `o` or above it; none when no panel holds it.
  static std::optional<overlay_anchor> panel_anchor(const scene_object* o);
};

}  // namespace af
