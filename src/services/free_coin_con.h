#pragma once
// The free-coin button: 80 coins a claim, paid through "ui_com_iap" on its own object, and a
// claim count that starts again after a pause of more than 5400 seconds.
#include "platform/core/component.h"

namespace af {

class free_coin_con : public typed_component<free_coin_con> {
 public:
  static constexpr const char* type_name = "free_coin_con";
  static constexpr int coins_per_claim = 80;
  static constexpr int pause_seconds = 5400;

  static void describe(describer<free_coin_con>& d) {
    d.method("ui_free_coin", &free_coin_con::ui_free_coin);
  }
  void start() override;

  void ui_free_coin(int id);
};

}  // namespace af
