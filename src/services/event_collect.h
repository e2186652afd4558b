#pragma once
// One charge-reward tier: what it asks for, what it pays, its button and its state text. Data
// only; event_con acts on it.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/ui_label.h"

namespace af {

class event_collect : public typed_component<event_collect> {
 public:
  static constexpr const char* type_name = "event_collect";
  int charge_need = 0;
  int reward_amount = 0;
  object_ref collect_button;
  ref<ui_label> collect_state_uilabel;

  static void describe(describer<event_collect>& d) {
    d.field("charge_need", &event_collect::charge_need)
        .field("reward_amount", &event_collect::reward_amount)
        .field("collect_button", &event_collect::collect_button)
        .field("collect_state_uilabel", &event_collect::collect_state_uilabel);
  }
};

}  // namespace af
