#pragma once
// A dark mask that starts opaque and fades out on `bright`, back in on `dark` (scene wiring:
// button messages or animation events).
#include "platform/core/component.h"

namespace af {

class mask_effect : public typed_component<mask_effect> {
 public:
  static constexpr const char* type_name = "mask_effect";
  // Alpha per second: a full fade takes two thirds of a second.
  static constexpr float fade_rate = 1.5f;

  float mask_alpha = 1;

  static void describe(describer<mask_effect>& d);
  void start() override;
  void update() override;
  void dark() { mask_alpha = 1; }
  void bright() { mask_alpha = 0; }
};

}  // namespace af
