#pragma once
// Keyboard and game-pad navigation of the overlay: once a direction is pressed, one clickable
// picture holds the focus and is tinted; the arrow keys, the d-pad or the stick move it to the
// nearest clickable picture that way, Enter or pad A clicks it, Escape or pad B clicks the back or
// close control of the panel in front (a clickable picture tagged "ui_back"). A press of the
// mouse or a finger hands control back to the pointer. Only pictures that can be clicked where
// they are (not under a panel) take the focus; when it has none, the first in reading order
// that is not a back control takes it. A focus kept to its own object (a battle's pause panel)
// moves only among the pictures under it, so it steers nothing while that object is hidden.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class ui_image;

class ui_focus : public typed_component<ui_focus> {
 public:
  static constexpr const char* type_name = "ui_focus";
  static constexpr const char* back_tag = "ui_back";
  static constexpr int pad_press_button = 0;  // A
  static constexpr int pad_back_button = 1;   // B
  static constexpr int pad_up_button = 8;     // the d-pad
  static constexpr int pad_down_button = 9;
  static constexpr int pad_left_button = 10;
  static constexpr int pad_right_button = 11;
  static constexpr float stick_threshold = 0.5f;

  vec4 focus_colour{1.0f, 0.85f, 0.3f, 1.0f};
  bool own_object_only = false;

  static void describe(describer<ui_focus>& d) {
    d.field("focus_colour", &ui_focus::focus_colour)
        .field("own_object_only", &ui_focus::own_object_only);
  }
  void update() override;
  void on_disable() override;

  // The picture holding the focus, or nullptr.
  ui_image* focused() const;
  // The clickable pictures that can take the focus now.
  std::vector<ui_image*> candidates() const;

 private:
  vec2 direction_pressed();
  void move(vec2 direction);
  void focus(ui_image* image);
  void press_back();

  ref<ui_image> focused_;
  vec4 focused_colour_{1};
  bool navigating_ = false;
  vec2 last_stick_{0};
};

}  // namespace af
