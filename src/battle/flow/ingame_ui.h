#pragma once
// The battle HUD: works out the battle's size, has the spawner bring in the player and the
// waves, shows the kill count and the weapon gauges, ends the battle on victory or on the
// player's death, runs the score screen that pays the reward, and carries the pause menu.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace af {

class born_enemy;
class cam_sys;
class ui_label;

class ingame_ui : public typed_component<ingame_ui> {
 public:
  static constexpr const char* type_name = "ingame_ui";

  // Battle counters: class-wide, reset by the HUD at battle start.
  static inline int enemy_killed = 0;
  static inline bool player_dead = false;

  // What the latest battle came to, for the command line's summary: "none" while undecided,
  // then "win" or "lose"; the kills needed and the coins paid. Reset with the counters.
  static inline std::string battle_result = "none";
  static inline int battle_total = 0;
  static inline int battle_reward = 0;

  object_ref music;
  bool help = false;
  std::string ui_sound;
  std::string win_sound;
  std::string lose_sound;
  ref<ui_label> mission_com_uilabel;
  object_ref killed;
  ref<ui_label> killed_uilabel;
  object_ref reward;
  object_ref coin;
  ref<ui_label> reward_uilabel;
  object_ref finalbar;
  object_ref statebar;
  bool battleend = false;
  bool lastwave = false;
  ref<af::born_enemy> born_enemy;
  int total_enemy = 0;
  int first_wave = 0;
  object_ref machinegun_bar;
  object_ref machinegun_no;
  object_ref shootgun_bar;
  object_ref shootgun_no;
  object_ref sniper_bar;
  object_ref sniper_no;
  object_ref missile_bar;
  object_ref missile_no;
  object_ref energy_bar;
  object_ref energy_no;
  ref<ui_label> mission_uilabel;
  ref<af::cam_sys> cam_sys;
  object_ref player;
  object_ref grounp0;
  object_ref PausePanel;

  static void describe(describer<ingame_ui>& d);
  void start() override;
  void update() override;

  void battle_end(bool win);
  routine show_score(bool win);

  // Buttons of the battle scene.
  void ui_quit();
  void ui_Resume();
  void ui_Quitt();
  void Quit();

 private:
  void count_enemies();
  void bring_in_player();
  void start_first_wave();
  void reset_counters();
  void wave_and_end_rules();
  void gauges();
  void show_kill_count();
  int pay_reward(bool win);
  void play(const std::string& clip);
  void interstitial();

  // The counts the kill label shows: its text is made anew only when one changes.
  int shown_killed_ = -1;
  int shown_total_ = -1;
};

}  // namespace af
