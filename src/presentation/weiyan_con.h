#pragma once
// Afterburner flame that flickers in size every frame around its authored scale.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class weiyan_con : public typed_component<weiyan_con> {
 public:
  static constexpr const char* type_name = "weiyan_con";
  vec3 localscale{1, 1, 1};  // the flame's scale at creation

  static void describe(describer<weiyan_con>& d);
  void start() override;
  void update() override { weiyan(); }
  void weiyan();
};

}  // namespace af
