// Drawing never changes the game: the same seed, frame durations and input give the same
// summary and state hash with a window as without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "e2e/run_binary.h"
#include "under_ci.h"

namespace af {
namespace {

// The summary line (the last JSON line of the output) without the wall-clock time.
std::string without_wall_time(const std::string& out) {
  // Searches from the end, so log lines before the summary are dropped. When no line break
  // precedes a brace, the text is taken from its very start, which covers output that is the
  // summary alone.
  std::size_t start = out.rfind("\n{");
  std::string summary = out.substr(start == std::string::npos ? 0 : start + 1);
  // The comma goes with the field, so the rest stays comparable as text.
  return std::regex_replace(summary, std::regex("\"wall_seconds\":[0-9.e+-]+,"), "");
}

struct frame_case {
  const char* name;
  // Kept as text and passed on unchanged, so both runs parse the same digits.
  const char* dt;
};

void PrintTo(const frame_case& c, std::ostream* os) { *os << c.name; }

class window_run : public ::testing::TestWithParam<frame_case> {};

TEST_P(window_run, windowed_sortie_ends_as_the_headless_one) {
  // The game runs as child processes, which inherit these variables: a window without a display
  // and sound without a device.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto dir = e2e::fresh_dir(std::string("window-") + GetParam().name);
  // Ends with the bare option, so that each run adds a folder of its own and neither starts from
  // progress the other saved.
  std::string common = std::string("--scene test --mission 0 --autopilot --seed 5 --seconds 14") +
                       " --dt " + GetParam().dt + " --data-dir ";
  e2e::run_result headless = e2e::run_airfight("--headless " + common + (dir / "a").string());
  e2e::run_result windowed = e2e::run_airfight(common + (dir / "b").string() + " 2>&1");
  ASSERT_EQ(headless.exit_code, 0);
  ASSERT_EQ(windowed.exit_code, 0) << windowed.out;
  // A windowed run that fell back would compare headless with headless and pass without drawing
  // anything. That is a failure under CI and a skip elsewhere.
  if (windowed.out.find("running headless") != std::string::npos) {
    if (under_ci()) FAIL() << windowed.out;
    GTEST_SKIP() << "no OpenGL context: " << windowed.out;
  }
  EXPECT_EQ(without_wall_time(windowed.out), without_wall_time(headless.out));
}

// The second duration is 1/60 s: six such frames last as long as five of 0.02 s.
INSTANTIATE_TEST_SUITE_P(frames, window_run,
                         ::testing::Values(frame_case{"physics_step", "0.02"},
                                           frame_case{"display_60hz", "0.0166666666666667"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(window_fallback, without_opengl_one_line_says_so_and_the_game_runs_headless) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // a video driver with no OpenGL
  auto dir = e2e::fresh_dir("window-fallback");
  e2e::run_result r = e2e::run_airfight("--seconds 1 --data-dir " + dir.string() + " 2>&1");
  // The variable outlives this test in the process, so later runs would otherwise get the driver
  // without OpenGL.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(r.exit_code, 0);
  std::size_t says = r.out.find("running headless");
  ASSERT_NE(says, std::string::npos) << r.out;
  // Searching on from just past the first match proves that the message comes once.
  EXPECT_EQ(r.out.find("running headless", says + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"sim_seconds\":1"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace af
