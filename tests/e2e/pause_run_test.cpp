// The battle's pause panel worked by scripted clicks: game time stops while it shows, the script
// and the run's time limit go on in unscaled time, and its quit leads back to the menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

struct paused_sortie {
  run_result run;
  nlohmann::json summary;
  std::string log;
};

paused_sortie fly(const std::string& name, const std::string& script, const std::string& args) {
  auto dir = fresh_dir(name);
  std::ofstream(dir / "clicks.txt") << script;
  paused_sortie s;
  s.run = run_airfight("--headless --scene test --mission 0 --dt 0.02 --data-dir " + dir.string() +
                       " --log " + (dir / "log.txt").string() + " --input-script " +
                       (dir / "clicks.txt").string() + " " + args);
  EXPECT_EQ(s.run.exit_code, 0) << s.run.out;
  auto last = s.run.out.find_last_of('{');
  if (last != std::string::npos) s.summary = nlohmann::json::parse(s.run.out.substr(last));
  std::ifstream log(dir / "log.txt");
  s.log.assign(std::istreambuf_iterator<char>(log), {});
  return s;
}

TEST(pause_run, a_second_of_pause_holds_game_time_for_50_frames) {
  // Pressed at 1 s, released (paused) in frame 51; resumed by the release in frame 101.
  auto s = fly("pause-resume", "1 click pause_button\n2 click resume_button\n", "--seconds 10");
  EXPECT_EQ(s.summary["frames"], 550);
  EXPECT_NEAR(s.summary["sim_seconds"].get<double>(), 10.0, 1e-6);
  EXPECT_EQ(s.summary["scene"], "test");
}

TEST(pause_run, a_pause_that_is_never_resumed_still_ends) {
  auto s = fly("pause-stays", "0.5 click pause_button\n", "--seconds 2");
  EXPECT_NEAR(s.summary["sim_seconds"].get<double>(), 0.52, 1e-6);
  EXPECT_EQ(s.summary["scene"], "test");
}

TEST(pause_run, quit_on_the_pause_panel_returns_to_the_menu_through_loading) {
  auto s = fly("pause-quit", "1 click pause_button\n1 click /HUD/PausePanel/quit_button\n",
               "--until-scene mainbar --seconds 60");
  EXPECT_EQ(s.summary["scene"], "mainbar");
  EXPECT_LT(s.summary["sim_seconds"].get<double>(), 5.0);
  EXPECT_EQ(s.summary["result"], "none");
  auto loading = s.log.find("scene loading");
  ASSERT_NE(loading, std::string::npos) << s.log;
  EXPECT_NE(s.log.find("scene mainbar", loading), std::string::npos) << s.log;
}

}  // namespace
}  // namespace af::e2e
