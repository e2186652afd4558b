#pragma once
// The boundary warning: fades its own picture in while the player's aircraft is outside the
// battle's flight box and out again once it is back. The spawner hands it the aircraft.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class bianjie : public typed_component<bianjie> {
 public:
  static constexpr const char* type_name = "bianjie";
  // The box around the world origin; its faces count as inside.
  static constexpr float floor = -20;
  static constexpr float ceiling = 400;
  static constexpr float half_width = 400;

  object_ref player;
  bool warning = false;

  static void describe(describer<bianjie>& d);
  void start() override;
  void update() override;

  static bool outside(vec3 p);
};

}  // namespace af
