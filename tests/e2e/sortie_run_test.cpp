// Whole sorties from the command line: the launch parameters, the battle, the score screen, the
// reward in the store and the way back to the menu.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

// Flies sorties until the menu scene is reached or the time limit ends the run, and reads the
// result from the JSON at the end of the output. What was paid and unlocked is then read by
// separate runs of the binary on the same data directory, which shows that it was saved to disk.
// Tests that need a clean start take a fresh directory; reusing one carries progress over.
nlohmann::json sortie(const std::string& dir, const std::string& args) {
  run_result r = run_airfight("--headless --scene test --until-scene mainbar --seconds 900 " +
                              std::string("--data-dir ") + dir + " " + args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  auto last = r.out.find_last_of('{');
  return nlohmann::json::parse(r.out.substr(last == std::string::npos ? 0 : last));
}

// The value comes back with its newline, so expectations are written as "650\n".
std::string stored(const std::string& dir, const std::string& key) {
  return run_airfight("--data-dir " + dir + " store get " + key).out;
}

TEST(sortie_run, first_win_of_mission_0_pays_650_and_unlocks_mission_1_a_replay_pays_50) {
  auto dir = fresh_dir("sortie-first").string();
  auto first = sortie(dir, "--mission 0 --autopilot");
  EXPECT_EQ(first["scene"], "mainbar");
  EXPECT_EQ(first["result"], "win");
  EXPECT_EQ(first["kills"], 2);
  EXPECT_EQ(first["total"], 2);
  EXPECT_EQ(first["reward"], 650);
  EXPECT_EQ(stored(dir, "money"), "650\n");
  EXPECT_EQ(stored(dir, "mission"), "1\n");

  // The same directory as before, so the mission counts as won already: the store goes from 650 to
  // 700 and the unlocked mission stays at 1.
  auto replay = sortie(dir, "--mission 0 --autopilot");
  EXPECT_EQ(replay["result"], "win");
  EXPECT_EQ(replay["reward"], 50);
  EXPECT_EQ(stored(dir, "money"), "700\n");
  EXPECT_EQ(stored(dir, "mission"), "1\n");
}

TEST(sortie_run, a_dive_into_the_ground_loses_and_pays_9_per_kill) {
  auto dir = fresh_dir("sortie-dive");
  std::ofstream(dir / "dive.txt") << "# nose down until the ground\n0 axis Vertical -1\n";
  auto s = sortie(dir.string(), "--mission 0 --input-script " + (dir / "dive.txt").string());
  EXPECT_EQ(s["result"], "lose");
  // Tied to the kills reported, since the dive may down an enemy or none: 0 kills pay 0, 1 pays 9.
  EXPECT_EQ(s["reward"], 9 * s["kills"].get<int>());
  EXPECT_EQ(stored(dir.string(), "mission"), "0\n");
}

TEST(sortie_run, an_ace_duel_is_one_enemy) {
  auto dir = fresh_dir("sortie-ace").string();
  auto s = sortie(dir, "--ace --autopilot");
  EXPECT_EQ(s["total"], 1);
  EXPECT_EQ(s["result"], "win");
}

TEST(sortie_run, same_seed_and_script_give_the_same_sortie) {
  auto dir = fresh_dir("sortie-det");
  std::ofstream(dir / "fly.txt") << "0 key down j\n0 axis Horizontal 0.4\n3 axis Vertical 0.3\n"
                                    "6 key up j\n6.5 key down k\n7 key up k\n";
  std::string args =
      "--mission 3 --seed 11 --seconds 40 --input-script " + (dir / "fly.txt").string();
  // Separate stores matter here: in a shared one the second sortie would start from the first
  // one's progress, and a repeated win pays less.
  auto a = sortie((dir / "a").string(), args);
  auto b = sortie((dir / "b").string(), args);
  a.erase("wall_seconds");
  b.erase("wall_seconds");
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace af::e2e
