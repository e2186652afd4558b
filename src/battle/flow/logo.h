#pragma once
// The splash scene: the tutorial on the first run, the main menu afterwards.
#include "platform/core/component.h"

namespace af {

class logo : public typed_component<logo> {
 public:
  static constexpr const char* type_name = "logo";
  static constexpr float splash_seconds = 2.0f;
  static void describe(describer<logo>&) {}
  void start() override;

 private:
  routine show_splash();
};

}  // namespace af
