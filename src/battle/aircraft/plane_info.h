#pragma once
// Hit points of an aircraft, damage and its effects, and the death sequence: the wreck is
// tagged, counted once, sent into the crash dive and removed.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class ai_sys;
class plane_sys;
class cam_sys;
class explosion_manager;
class collider;
struct contact;

class plane_info : public typed_component<plane_info> {
 public:
  static constexpr const char* type_name = "plane_info";
  // The periodic health check, by name for the timed repeat.
  static constexpr const char* check_state_method = "check_state";
  // The most hit points, and the most one hit takes, that content may give: sums and
  // differences of them stay far inside int arithmetic.
  static constexpr int max_hit_points = 1'000'000;

  int max_hp = 0;
  object_ref explosion_small;
  object_ref smork_hurt;
  object_ref smork_dead;
  std::vector<std::string> gun_hit_audio;
  ref<af::ai_sys> ai_sys;
  ref<af::plane_sys> plane_sys;
  ref<af::cam_sys> cam_sys;  // the main camera's; none in scenes without one
  int plane_hp = 0;
  std::string player_name;
  std::string enemy_name;
  int enemy_weapon = 0;
  bool dead = false;
  float dead_time = 0;
  bool client_dead = false;
  ref<af::explosion_manager> explosion_manager;

  static void describe(describer<plane_info>& d);
  void start() override;
  void on_contact_stay(const contact& c) override;
  void on_trigger_enter(collider& other) override;

  void gotdamage(int damage_in, std::string enemy_name_in, int enemy_weapon_in);
  void check_state();
  void go_dead();

  // A computer pilot flies it (its ai_sys is enabled).
  bool ai_enabled() const;

 private:
  void keep_alive();
  void switch_off_state();
  void damage_smoke();
  void shot_down();
  void begin_crash();
  void check_removal();
  void stop_death_smoke();
  void play_hit_sound();
  void set_ai_action(int action);
};

}  // namespace af
