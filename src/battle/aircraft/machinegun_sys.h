#pragma once
// The aircraft's machine gun: volleys along every barrel while the trigger time runs, heat
// that locks the gun until it has cooled down, tracers cut at the ray hits.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class audio_source;
class particle_emitter;
class renderer;

class machinegun_sys : public typed_component<machinegun_sys> {
 public:
  static constexpr const char* type_name = "machinegun_sys";
  int machinegun_damage = 0;
  float machinegun_coolspeed = 0;
  float machinegun_overheat_max = 0;
  float machinegun_dis = 0;
  std::string playername;
  float machinegun_overheat_count = 0;
  float fire_time = 0;
  std::vector<object_ref> weapon_fire;
  std::vector<object_ref> weapon_effect;
  float next_shoot = 0;
  bool machinegun_overheat = false;
  float machinegun_p_energy = 1;
  bool net_ismine = false;

  static void describe(describer<machinegun_sys>& d);
  // Also called directly by the spawner for the hangar display aircraft.
  void start() override;
  void update() override;

  void gun_fire();
  routine attack_enemy(float dis, object_ref enemy);

 private:
  bool barrels_lit_ = true;  // so the first frame puts every barrel out
  // Found at start, beside weapon_fire and weapon_effect: each barrel's tracer and flash.
  ref<audio_source> sound_;
  std::vector<ref<particle_emitter>> tracers_;
  std::vector<ref<renderer>> flashes_;
  void run_trigger(float dt);
  void run_heat(float dt);
  void show_barrel_effects();
  void fire_barrel(scene_object& barrel, particle_emitter* tracer);
};

}  // namespace af
