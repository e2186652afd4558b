// A run recorded with --record replays headless from its file alone to the same end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

nlohmann::json summary_but_wall_time(const run_result& r) {
  auto last = r.out.find_last_of('{');
  if (last == std::string::npos) return {};
  auto j = nlohmann::json::parse(r.out.substr(last));
  j.erase("wall_seconds");
  return j;
}

struct replay_case {
  std::string name;
  std::string flags;   // of the recorded run, besides --data-dir and --record
  std::string script;  // fed to the recorded run as its input script when not empty
};

void PrintTo(const replay_case& c, std::ostream* os) { *os << c.name; }

class replay_run : public ::testing::TestWithParam<replay_case> {};

TEST_P(replay_run, ends_with_the_same_summary_and_state_hash) {
  const replay_case& c = GetParam();
  auto dir = fresh_dir("replay-" + c.name);
  std::string flags = c.flags;
  if (!c.script.empty()) {
    std::ofstream(dir / "script.txt") << c.script;
    flags += " --input-script " + (dir / "script.txt").string();
  }
  std::filesystem::create_directories(dir / "first");
  std::filesystem::create_directories(dir / "again");
  const std::string recording = (dir / "run.txt").string();
  run_result recorded = run_airfight("--headless --data-dir " + (dir / "first").string() + " " +
                                     flags + " --record " + recording);
  ASSERT_EQ(recorded.exit_code, 0) << recorded.out;
  run_result replayed = run_airfight("--headless --data-dir " + (dir / "again").string() +
                                     " --input-script " + recording);
  ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
  const auto want = summary_but_wall_time(recorded);
  EXPECT_EQ(summary_but_wall_time(replayed), want);
  EXPECT_GT(want["frames"].get<int>(), 100);
  EXPECT_LT(std::filesystem::file_size(recording), 200'000u);
}

INSTANTIATE_TEST_SUITE_P(
    runs, replay_run,
    ::testing::Values(
        replay_case{"autopilot_sortie",
                    "--scene test --mission 3 --seed 5 --autopilot --seconds 30", ""},
        replay_case{"autopilot_at_60_hz",
                    "--scene test --mission 0 --seed 11 --autopilot --dt 0.0166666 --seconds 20",
                    ""},
        replay_case{"scripted_pause_and_keys", "--scene test --mission 1 --seed 3 --seconds 12",
                    "0.5 key down j\n1 key up j\n1 axis Horizontal 0.6\n2 click pause_button\n"
                    "3 click resume_button\n3.5 key down escape\n3.6 key up escape\n"
                    "4.5 click resume_button\n5 mouse move 900 300\n5 mouse down\n5.2 mouse up\n"},
        replay_case{"mouse_as_touch_ace_duel",
                    "--scene test --mission 2 --ace --plane 1 --seed 8 --mouse-touch --seconds 8",
                    "1 mouse move 900 300\n1 mouse down\n1.1 mouse up\n1.2 mouse down\n"
                    "1.25 mouse up\n2 stick -0.8 0.5\n3 stick 0 0\n"}),
    [](const auto& info) { return info.param.name; });

// A sortie in a window, its frames as long as real time made them, replays headless.
TEST(replay_run, a_windowed_sortie_replays_headless_to_the_same_state_hash) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto dir = fresh_dir("replay-window");
  std::ofstream(dir / "script.txt") << "1 key down f1\n1.1 key up f1\n2 key down f1\n"
                                       "2.1 key up f1\n2.5 click pause_button\n"
                                       "3 click resume_button\n";
  const std::string recording = (dir / "run.txt").string();
  run_result windowed = run_airfight(
      "--scene test --mission 0 --autopilot --seed 5 --seconds 5 --config-dir " +
      (dir / "config").string() + " --data-dir " + (dir / "first").string() + " --input-script " +
      (dir / "script.txt").string() + " --record " + recording + " 2>&1");
  ASSERT_EQ(windowed.exit_code, 0) << windowed.out;
  if (windowed.out.find("running headless") != std::string::npos) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << windowed.out;
    GTEST_SKIP() << "no OpenGL context: " << windowed.out;
  }
  run_result replayed = run_airfight("--headless --data-dir " + (dir / "again").string() +
                                     " --input-script " + recording);
  ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
  EXPECT_EQ(summary_but_wall_time(replayed), summary_but_wall_time(windowed));
  EXPECT_TRUE(std::filesystem::exists(dir / "config" / "settings.json"));
}

}  // namespace
}  // namespace af::e2e
