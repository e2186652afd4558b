#pragma once
// A text label on the screen overlay. Positions are pixels from the bottom-left corner of a
// 1280 x 720 reference screen, scaled to the real one by the drawing backend; on a panel a
// label keeps to the panel's edge (overlay_layout.h).
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class ui_label : public typed_component<ui_label> {
 public:
  static constexpr const char* type_name = "ui_label";
  static constexpr float max_font_size = 720;  // the reference screen's height
  std::string text;
  vec2 position{640, 360};  // centre of the text
  float font_size = 32;
  vec4 colour{1, 1, 1, 1};
  int layer = 0;  // as a picture's (ui_image::layer)

  static void describe(describer<ui_label>& d) {
    d.field("text", &ui_label::text)
        .field("position", &ui_label::position)
        .field("font_size", &ui_label::font_size, between(1, max_font_size))
        .field("colour", &ui_label::colour, between(0, 1))
        .field("layer", &ui_label::layer);
  }
};

}  // namespace af
