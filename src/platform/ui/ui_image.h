#pragma once
// A picture on the screen overlay. Shown while the component is enabled and its object active;
// later-created pictures lie on top. Headless it only keeps state.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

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
  // Only shows (a screen effect): clicks go to what lies below it.
  bool click_through = false;

  static void describe(describer<ui_image>& d) {
    d.field("texture", &ui_image::texture)
        .field("rect", &ui_image::rect)
        .field("colour", &ui_image::colour, between(0, 1))
        .field("screen_pixels", &ui_image::screen_pixels)
        .field("click_through", &ui_image::click_through);
  }

  // The rectangle alone, shown or hidden: the battle controls test hidden buttons' rectangles.
  // The point is in real screen pixels. Left and bottom edges are inside, right and top edges
  // outside, so neighbours never share a point.
  bool hit_test(vec2 point) const;
  bool shown() const { return active_and_enabled(); }
  // The rectangle on the real screen.
  vec4 screen_rect() const;
  // On the real screen.
  vec2 centre() const;
};

}  // namespace af
