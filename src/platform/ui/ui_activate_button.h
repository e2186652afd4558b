#pragma once
// Makes the ui_image on its object a panel switch: a click sets the target's active flag to
// `state`. The game may hook in a step that runs just before (the menu shows an advert for some
// panels), told the button's and the target's objects.
#include <functional>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class ui_activate_button : public typed_component<ui_activate_button> {
 public:
  static constexpr const char* type_name = "ui_activate_button";
  static constexpr bool is_button = true;
  using before_switch_hook = std::function<void(scene_object& button, scene_object& target)>;

  object_ref target;
  bool state = true;

  // Class-wide: one rule for every such button of the game.
  static inline before_switch_hook before_switch;

  static void describe(describer<ui_activate_button>& d) {
    d.field("target", &ui_activate_button::target).field("state", &ui_activate_button::state);
  }

  void on_click() override;
};

}  // namespace af
