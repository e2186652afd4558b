#pragma once
// The shotgun: one shot throws a cone of pellets, each a short ray, then it reloads.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class shootgun_sys : public typed_component<shootgun_sys> {
 public:
  static constexpr const char* type_name = "shootgun_sys";
  int shootgun_damage = 0;
  int shootgun_dis = 0;
  float shootgun_reload = 0;
  float shootgun_reload_max = 0;
  std::string playername;
  bool net_ismine = false;
  object_ref shootgun_spark;

  static void describe(describer<shootgun_sys>& d);
  // Also called directly by the spawner for the hangar display aircraft.
  void start() override;
  void update() override;

  void shootgun_fire();
  routine attack_enemy(float dis, object_ref enemy);

 private:
  void fire_pellet();
};

}  // namespace af
