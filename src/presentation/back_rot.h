#pragma once
// A background (or the hangar's display stand) turning about its own up axis at a gently
// pulsing rate.
#include "platform/core/component.h"

namespace af {

class back_rot : public typed_component<back_rot> {
 public:
  static constexpr const char* type_name = "back_rot";
  float speed = 0.8f;

  static void describe(describer<back_rot>& d) { d.field("speed", &back_rot::speed); }
  void update() override;
};

}  // namespace af
