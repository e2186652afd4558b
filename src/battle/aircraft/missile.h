#pragma once
// A homing missile: a copy of the launcher's template. The hit is caught by the target's
// plane_info; the missile only flies and removes itself.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/trail_renderer.h"

namespace af {

class missile : public typed_component<missile> {
 public:
  static constexpr const char* type_name = "missile";
  bool isplayer = false;
  object_ref target;
  int damage = 0;
  float speed = 0;
  float dead_time = 0;
  ref<trail_renderer> trailrender;

  static void describe(describer<missile>& d);
  // Runs when the copy becomes active.
  void start() override;
  void update() override;

 private:
  routine arm_self_destruct();
  void home(float dt);
  void animate_trail(float dt);
};

}  // namespace af
