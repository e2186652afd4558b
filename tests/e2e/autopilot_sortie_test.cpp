// Whole sorties of the battle scene, flown by the autopilot through the player's controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "autopilot.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "e2e/run_binary.h"
#include "platform/physics/physics.h"
#include "presentation/cam_sys.h"
#include "test_world.h"

namespace af {
namespace {

// Splits a mission number into stage and place: mission 17 is stage 1, place 5.
constexpr int missions_per_stage = 12;
// In game seconds. A sortie still undecided by then ends with the result "none" instead of looping
// forever.
constexpr double longest_sortie = 600;

struct sortie {
  std::string result;
  int kills = 0;
  double seconds = 0;
  vec3 last_position{0};
};

// Launched the way the mission screen launches a stage-0 mission.
sortie fly(int mission, std::uint64_t seed, int plane = 0) {
  // The launch parameters are static and shared by all sorties in this process, so they are reset
  // before the launch and again after it.
  loading::reset_launch_parameters();
  loading::select_mission = mission;
  loading::select_stage = mission / missions_per_stage;
  int within = mission % missions_per_stage;
  // Places 5 and 11 of each stage are the boss missions: mission 5 gets type 1, mission 11 type 2,
  // mission 7 none.
  loading::bosstype = within == 5 ? 1 : within == 11 ? 2 : 0;
  loading::plane_id = plane;

  test_world t;
  // Seeded before the scene loads, so that random draws made during loading follow the seed as
  // well.
  t.w.random.reseed(seed);
  t.w.add_system(std::make_unique<physics_world>());
  autopilot::attach(t.w);
  t.w.load_scene_now("test");
  sortie s;
  // The result is first read after one step and must be "none" by then: a "win" left from the
  // sortie before would end this one at once.
  do {
    t.w.step(0.02);
    scene_object* eye = t.w.find_with_tag("MainCamera");
    if (cam_sys* controls = eye ? eye->get_component<cam_sys>() : nullptr;
        controls && controls->player)
      s.last_position = controls->player->position();
  } while (ingame_ui::battle_result == "none" && t.w.time.precise_time() < longest_sortie);
  s.result = ingame_ui::battle_result;
  s.kills = ingame_ui::enemy_killed;
  s.seconds = t.w.time.precise_time();
  loading::reset_launch_parameters();
  return s;
}

// Flies seeds 1 to `seeds`; a loss and a sortie that ran out of time both count as no win.
int wins(int mission, int seeds, int plane = 0) {
  int n = 0;
  for (int seed = 1; seed <= seeds; ++seed) n += fly(mission, seed, plane).result == "win";
  return n;
}

TEST(autopilot_sortie, wins_the_first_mission_nearly_always) { EXPECT_GE(wins(0, 5), 4); }

TEST(autopilot_sortie, wins_the_boss_missions_of_the_first_stage_most_of_the_time) {
  // The two missions share one threshold, 7 wins of 10, so 5 and 2 pass as well as 4 and 3.
  EXPECT_GE(wins(5, 5) + wins(11, 5), 7);
}

TEST(autopilot_sortie, wins_with_every_weapon_fit) {
  // Shotgun; missiles; sniper cannon; all four.
  for (int plane : {0, 1, 2, 5}) EXPECT_GE(wins(7, 3, plane), 2) << "aircraft " << plane;
}

TEST(autopilot_sortie, a_seed_flies_the_same_sortie_every_time) {
  sortie a = fly(3, 7);
  sortie b = fly(3, 7);
  EXPECT_EQ(a.result, b.result);
  EXPECT_EQ(a.kills, b.kills);
  // Times and positions are compared exactly, with no tolerance, because the same seed must repeat
  // the same arithmetic.
  EXPECT_EQ(a.seconds, b.seconds);
  EXPECT_EQ(a.last_position, b.last_position);
}

TEST(autopilot_sortie, the_command_line_flies_a_mission_to_its_score_screen) {
  auto dir = e2e::fresh_dir("autopilot");
  e2e::run_result run = e2e::run_airfight("--headless --data-dir " + dir.string() +
                                          " --scene test --mission 0 --autopilot --seconds 60");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("\"result\":\"win\""), std::string::npos) << run.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af
