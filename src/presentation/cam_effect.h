#pragma once
// A hand-held look: the object wanders within about 0.1 units of where it started, drawing a
// new target several times a second and following each only partly.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class cam_effect : public typed_component<cam_effect> {
 public:
  static constexpr const char* type_name = "cam_effect";
  static constexpr float reach = 0.1f;
  static constexpr float max_draw = 0.99f;
  static constexpr float min_hold = 0.02f;
  static constexpr float max_hold = 0.3f;

  vec3 rand_pos{0};
  vec3 start_pos{0};
  float next_refresh = 0;

  static void describe(describer<cam_effect>& d);
  void start() override;
  void update() override;
};

}  // namespace af
