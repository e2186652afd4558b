#pragma once
// The menu's globe: the player spins it sideways by dragging the pointer; it keeps turning
// after release and slows to a stop.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class earth_rot : public typed_component<earth_rot> {
 public:
  static constexpr const char* type_name = "earth_rot";
  vec2 move_org{0, 0};      // pixels: where the drag is measured from
  vec2 move_dir{0, 0};      // pixels: the drag's deflection, within +-touch_range
  float touch_range = 120;  // pixels: full deflection
  float rot_speed = 0;      // the spin value eased towards the deflection
  float speed_damp = 0.5f;  // how fast rot_speed follows

  static void describe(describer<earth_rot>& d) {
    d.field("move_org", &earth_rot::move_org)
        .field("move_dir", &earth_rot::move_dir)
        .field("touch_range", &earth_rot::touch_range)
        .field("rot_speed", &earth_rot::rot_speed)
        .field("speed_damp", &earth_rot::speed_damp);
  }
  void start() override;
  void update() override;
  void late_update() override;
};

}  // namespace af
