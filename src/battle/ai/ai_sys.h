#pragma once
// The computer pilot: picks the nearest aircraft of the other side, chooses a manoeuvre every
// 0.5 to 1.3 s, steers its own plane_sys (or, in pursuit, turns the aircraft itself), keeps
// off the ground and below the ceiling, evades when hit and fires when a target is in its
// sights. Enabled on computer-flown aircraft, disabled on the player's.
#include <string>
#include <vector>

#include "battle/ai/target_board.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace af {

class plane_sys;

class ai_sys : public typed_component<ai_sys> {
 public:
  static constexpr const char* type_name = "ai_sys";
  // The timed repeats, by name.
  static constexpr const char* find_near_enemy_method = "find_near_enemy";
  static constexpr const char* ai_method = "ai";
  static constexpr const char* attack_method = "attack";

  // Manoeuvre states of `action`.
  static constexpr int manoeuvre = 0;
  static constexpr int pursuit = 1;
  static constexpr int pull_up = 2;
  static constexpr int descent = 3;
  static constexpr int dead = 4;

  object_ref enemy;
  object_ref enemy_bad;
  ref<af::plane_sys> plane_sys;
  std::string enemytag;
  target_board::target_list enemy_all;  // as the last search saw it
  float enemy_dis = 9999;
  float enemy_bad_dis = 9999;
  float now_dis = 0;
  float trackspeed = 0;
  int action = manoeuvre;
  vec2 move_dir{0};
  vec3 enemy_dir{0};
  float next_runaway = 0;
  float ai_level = 0;
  float next_rot = 0;

  static void describe(describer<ai_sys>& d);
  // Registers the three timed repeats, before the creation routine runs.
  void awake() override;
  void start() override;
  void update() override;

  bool check_aim(float acc, const object_ref& enemy_in);
  // Searches the objects as they are at this moment.
  void find_near_enemy();
  void ai();
  void attack();
  void rot();
  void turn_around();
  void go_higher();
  void go_lower();
  void no_crash();
  void run_away();

 private:
  target_board& board();
  routine creation();
  // The repeat's search, over the board its pass shares with every pilot.
  void find_near_enemy_repeat();
  void search(const target_board::entry_list& list);
  const target_board::packed_enemies& targets_on(const target_board::entry_list& board);
  void fire_at(const std::vector<float>& cosines, vec3 here);
  // A cosine above 0.85 outside the sight tested, with its draw r: a faster turn, pursuit when
  // low enough.
  void react_to_near_miss(float r, vec3 here);

  target_board* board_ = nullptr;
  void steer_towards_enemy(float dt);
};

}  // namespace af
