#pragma once
// The spawner: the player's aircraft with its bought upgrades, the enemy waves with the stage
// boss last in a boss mission, and the frozen, silent aircraft the hangar shows.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace af {

class plane_sys;
class bianjie;
class scene_object;

class born_enemy : public typed_component<born_enemy> {
 public:
  static constexpr const char* type_name = "born_enemy";

  std::vector<object_ref> enemy_all;   // templates by enemy type
  std::vector<object_ref> boss_all;    // templates by stage
  object_ref cur_plane;                // the hangar's aircraft
  std::vector<object_ref> player_all;  // templates by plane_id
  object_ref plane_org;                // the hangar's anchor
  bool islastwave = false;
  ref<af::bianjie> bianjie;  // the boundary warning, told of the player's aircraft

  static void describe(describer<born_enemy>& d);
  void start() override;

  scene_object* born_player();
  plane_sys* born_plane(int id_in);
  routine born_first_wave(int count_in);
  routine born_last_wave(int count_in);
  routine born_enemy1(int count_in);

  // Enemy type for mission `m` with `n` templates, drawn from the world's random source.
  int enemy_type(int m, int n);

 private:
  void apply_upgrades(scene_object& plane) const;
  void strengthen_boss(scene_object& boss) const;
};

}  // namespace af
