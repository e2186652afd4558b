#pragma once
// The hand-over scene and the launch parameters that travel from the menu into a battle.
#include <string>

#include "platform/core/component.h"

namespace af {

class loading : public typed_component<loading> {
 public:
  static constexpr const char* type_name = "loading";
  static constexpr float hand_over_seconds = 2.0f;
  // Every stage has this many missions; the sixth and the last of each end with a boss.
  static constexpr int missions_per_stage = 12;
  // By a mission's place in its stage: 0 no boss, 1 the mid-stage boss, 2 the stage's last.
  static int boss_type_of(int mission_in_stage);

  // Launch parameters: class-wide, in memory for the whole run, never stored.
  static inline bool acefight = false;
  static inline std::string levelname;
  // No aircraft chosen yet in this run: the menu shows the highest owned one, a battle flies
  // the starter aircraft. Aircraft 0 is a choice like any other.
  static constexpr int no_plane = -1;
  static inline int plane_id = no_plane;
  static inline bool gamestart = false;
  static inline int select_mission = 0;
  static inline int bosstype = 0;
  static inline int select_stage = 0;

  // The aircraft a battle flies.
  static int flown_plane() { return plane_id == no_plane ? 0 : plane_id; }
  // Back to the values of a new run (tests, and a host that restarts the game in-process).
  static void reset_launch_parameters();
  // The one way to change scene: remember the target, then show "loading".
  static void go_to(af::world& w, const std::string& scene);

  static void describe(describer<loading>&) {}
  void start() override;

 private:
  routine hand_over();
};

}  // namespace af
