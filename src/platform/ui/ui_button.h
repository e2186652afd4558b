#pragma once
// Makes the ui_image on its object clickable: a click calls the handler by name on the target's
// components, with the integer argument when it has one. A key (an input key name) or a pad
// button pressed while the picture is shown clicks it too.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/input/input_service.h"

namespace af {

class ui_button : public typed_component<ui_button> {
 public:
  static constexpr const char* type_name = "ui_button";
  static constexpr bool is_button = true;
  std::string handler;
  object_ref target;  // never set: this button's own object
  int arg = 0;
  bool has_arg = false;
  std::string key;
  int pad_button = -1;  // a joystick button's number; -1: none

  static void describe(describer<ui_button>& d) {
    d.field("handler", &ui_button::handler)
        .field("target", &ui_button::target)
        .field("arg", &ui_button::arg)
        .field("has_arg", &ui_button::has_arg)
        .field("key", &ui_button::key)
        .field("pad_button", &ui_button::pad_button,
               between(-1, input_service::joystick_button_count - 1));
  }

  void awake() override;
  void on_click() override;
};

}  // namespace af
