#pragma once
// A button's tick: a click of the picture on its object plays the clip, as an interface sound
// under the effects and master volumes. It is no button itself, so it makes nothing clickable.
#include <string>

#include "platform/core/component.h"

namespace af {

class ui_click_sound : public typed_component<ui_click_sound> {
 public:
  static constexpr const char* type_name = "ui_click_sound";
  std::string clip = "ui_tick";
  float volume = 1;

  static void describe(describer<ui_click_sound>& d) {
    d.field("clip", &ui_click_sound::clip).field("volume", &ui_click_sound::volume, between(0, 1));
  }

  void on_click() override;
};

}  // namespace af
