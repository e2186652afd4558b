#pragma once
// The missile launcher: a salvo of homing missiles, each with its own target, then a reload.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class missile_con : public typed_component<missile_con> {
 public:
  static constexpr const char* type_name = "missile_con";
  object_ref missile_obj;
  int missile_count = 0;
  int damage = 0;
  float missile_reload = 0;
  float missile_reload_max = 0;
  bool is_player = false;

  static void describe(describer<missile_con>& d);
  void start() override;
  void update() override;

  // The salvo. Started by plane_sys as its own routine, so the launcher may be gone at any
  // wait.
  routine missile_fire(bool isplayer);
  // One target from the list taken at the start of the salvo; removed entries never count.
  object_ref check_enemy(const std::vector<object_ref>& enemy_all);

 private:
  void launch_one(float side_shift, const std::vector<object_ref>& enemy_all, bool isplayer);
};

}  // namespace af
