#pragma once
// The sniper cannon, and also the tracer shell it launches: on the cannon `sniper_zidan` is
// the shell template, on a shell it is empty.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class sniper_sys : public typed_component<sniper_sys> {
 public:
  static constexpr const char* type_name = "sniper_sys";
  object_ref sniper_zidan;
  object_ref sniper_fire_spark;
  int sniper_damage = 0;
  float sniper_dis = 0;
  float sniper_reload = 0;
  float sniper_reload_max = 0;
  std::string playername;
  bool net_ismine = false;
  float life = 0;

  static void describe(describer<sniper_sys>& d);
  // Also called directly by the spawner for the hangar display aircraft.
  void start() override;
  void update() override;

  void sniper_fire();
  routine attack_enemy(float dis, object_ref enemy);

 private:
  bool is_shell() const { return !sniper_zidan; }
  void fly_shell(float dt);
  void update_cannon(float dt);
  void launch_shell();
};

}  // namespace af
