#pragma once
// Charge rewards: a list of tiers, each paying its coins through "ui_com_iap" on this object
// when its button is pressed.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class event_con : public typed_component<event_con> {
 public:
  static constexpr const char* type_name = "event_con";
  std::vector<object_ref> event_collect;  // the tiers' objects, each carrying an event_collect

  static void describe(describer<event_con>& d) {
    d.field("event_collect", &event_con::event_collect)
        .method("event_get_reward", &event_con::event_get_reward)
        .method("event_refresh_reward", &event_con::event_refresh_reward);
  }
  void start() override;

  void event_get_reward(int id);
  void event_refresh_reward();
};

}  // namespace af
