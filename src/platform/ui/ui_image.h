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
  vec4 rect{0, 0, 0, 0};  // x, y, width, height in pixels from the bottom-left corner
  vec4 colour{1, 1, 1, 1};

  static void describe(describer<ui_image>& d) {
    d.field("texture", &ui_image::texture)
        .field("rect", &ui_image::rect)
        .field("colour", &ui_image::colour, between(0, 1));
  }

  // The rectangle alone, shown or hidden: the battle controls test hidden buttons' rectangles.
  // Left and bottom edges are inside, right and top edges outside, so neighbours never share
  // a point.
  bool hit_test(vec2 point) const;
  bool shown() const { return active_and_enabled(); }
  vec2 centre() const { return vec2(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f); }
};

}  // namespace af
