#pragma once
// Propeller: spins about its own forward axis at a slowly pulsing rate.
#include "platform/core/component.h"

namespace af {

class luoxuanjiang : public typed_component<luoxuanjiang> {
 public:
  static constexpr const char* type_name = "luoxuanjiang";

  void update() override;
  // Degrees per second at game time t: between 46.2 and 74.2, period about 6.3 s.
  static float spin_rate(float t);
};

}  // namespace af
