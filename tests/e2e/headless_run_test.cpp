// Whole runs of the binary: scene flow into the menu, the store commands, bad flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

// Takes the text from the last opening brace, which skips anything printed before the summary.
// This works only while the summary is flat: with a nested object inside, parsing would begin in
// the middle of it. Output without a brace is parsed from its start and throws if it is not JSON.
nlohmann::json summary(const run_result& r) {
  auto last = r.out.find_last_of('{');
  return nlohmann::json::parse(r.out.substr(last == std::string::npos ? 0 : last));
}

// The libraries the dynamic loader opened for a run (its LD_DEBUG=files report).
std::string libraries_loaded(const std::string& env, const std::string& args) {
  // The order of the redirections matters: stderr, which carries the loader's report, goes to the
  // pipe first, and only then is stdout thrown away.
  const std::string cmd =
      env + " LD_DEBUG=files " + AIRFIGHT_BINARY + " " + args + " 2>&1 >/dev/null";
  std::string report;
  std::FILE* p = popen(cmd.c_str(), "r");
  // A failed popen gives an empty report, which the test below catches with its check for a
  // library that must be there.
  if (!p) return report;
  std::array<char, 4096> buf;
  while (std::fgets(buf.data(), buf.size(), p)) report += buf.data();
  pclose(p);
  return report;
}

// Headless, the window, drawing, sound and text libraries stay on disk, and so does the web's
// until a request; a window brings the first ones in through the desktop module.
TEST(headless_run, loads_no_window_drawing_or_sound_library_until_a_window_is_asked_for) {
  const std::string dir = e2e::fresh_dir("libraries").string();
  const std::vector<std::string> windowed_only = {"libSDL2", "libepoxy", "libopenal", "libfreetype",
                                                  "airfight-desktop.so"};
  const std::string headless = libraries_loaded("", "--headless --seconds 0.1 --data-dir " + dir);
  // The checks that follow look for missing names and would all pass on an empty report, so one
  // library that is loaded headless has to be found first.
  ASSERT_NE(headless.find("libBulletDynamics"), std::string::npos) << "no loader report:\n"
                                                                   << headless;
  for (const std::string& lib : windowed_only)
    EXPECT_EQ(headless.find(lib), std::string::npos) << lib << " loaded headless";
  EXPECT_EQ(headless.find("libcurl"), std::string::npos) << "the web library, with no request";

  // The offscreen video driver and the null sound driver let a window and its sound start on a
  // machine with neither screen nor sound card.
  const std::string windowed = libraries_loaded("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null",
                                                "--seconds 0.1 --dt 0.02 --data-dir " + dir);
  for (const std::string& lib : windowed_only)
    EXPECT_NE(windowed.find(lib), std::string::npos) << lib << " not loaded for a window";
  // A run that fell back to headless would not be a test of the window.
  EXPECT_EQ(windowed.find("running headless"), std::string::npos) << windowed;
}

TEST(headless_run, first_run_reaches_the_menu_through_the_tutorial_then_skips_it) {
  auto dir = fresh_dir("menu");
  std::string common = "--headless --data-dir " + dir.string() + " --until-scene mainbar";
  // Both runs share one data folder, and what the first leaves there makes the second skip the
  // tutorial: 56 s of game time to the menu, then 2 s.
  run_result first = run_airfight(common);
  ASSERT_EQ(first.exit_code, 0) << first.out;
  auto s = summary(first);
  EXPECT_EQ(s["scene"], "mainbar");
  EXPECT_NEAR(s["sim_seconds"].get<double>(), 56.0, 0.1);
  // Game time does not wait for the clock here: 56 s of it must pass in less than one real second.
  EXPECT_LT(s["wall_seconds"].get<double>(), 1.0);
  EXPECT_EQ(s["money"], 0);
  EXPECT_EQ(s["mission"], 0);
  // 56 s in more than 2700 frames means steps of less than 0.021 s on average.
  EXPECT_GT(s["frames"].get<int>(), 2700);

  run_result second = run_airfight(common);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_NEAR(summary(second)["sim_seconds"].get<double>(), 2.0, 0.05);

  run_result help = run_airfight("--data-dir " + dir.string() + " store get help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, "1\n");
}

TEST(headless_run, store_commands_take_types_from_the_key_table) {
  auto dir = fresh_dir("store");
  std::string d = "--data-dir " + dir.string() + " ";
  struct row {
    std::string args;
    int code;
    std::string out;
  };
  // The rows run in order on one store, and later ones read what earlier ones wrote. "lots" is
  // refused with exit 2 because money takes a number, and the next row shows that the old 650 is
  // still there. A key that was not set reads as 0 with exit 0. The quotes around the date are for
  // the shell, which would otherwise split it at its spaces.
  const row rows[] = {
      {"store set money 650", 0, ""},
      {"store get money", 0, "650\n"},
      {"store set lv3armor 8", 0, ""},
      {"store get lv3armor", 0, "8\n"},
      {"store set money lots", 2, ""},
      {"store get money", 0, "650\n"},
      {"store set freetime \"5/28/2014 1:00:00 AM\"", 0, ""},
      {"store get freetime", 0, "5/28/2014 1:00:00 AM\n"},
      {"store set custom 12", 0, ""},
      {"store set other hello", 0, ""},
      {"store get other", 0, "hello\n"},
      {"store get absent_key", 0, "0\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args);
    run_result got = run_airfight(d + r.args);
    EXPECT_EQ(got.exit_code, r.code);
    // For a refused command only the exit code is compared.
    if (r.code == 0) {
      EXPECT_EQ(got.out, r.out);
    }
  }
  run_result list = run_airfight(d + "store list");
  EXPECT_NE(list.out.find("money 650\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("custom 12\n"), std::string::npos) << list.out;
}

// Some of these flags are well formed but wrong together: --screenshot and --at are refused
// without each other, and so is a screenshot in a headless run. 2 stands for a bad command line,
// apart from 1 for bad content.
TEST(headless_run, bad_flags_and_values_exit_2) {
  for (const char* args :
       {"--bogus", "--seed x", "--dt 0", "--dt", "--seconds -1", "--scene ../etc", "store frob",
        "--mission 72", "--mission -1", "--plane x", "--host android", "--side-a -2",
        "--headless --input-script /nonexistent/script.txt", "--screenshot a.png", "--at 3",
        "--screenshot a.png --at x", "--headless --screenshot a.png --at 1"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run_airfight(std::string(args) + " 2>/dev/null").exit_code, 2);
  }
}

TEST(headless_run, broken_first_scene_is_reported_not_crashed) {
  auto dir = fresh_dir("brokenscene");
  std::filesystem::create_directories(dir / "scenes");
  // The JSON breaks off where a value should follow, so the parser meets the end of the file.
  std::ofstream(dir / "scenes" / "broken.json") << "[{\"name\": ";
  run_result r = run_airfight("--headless --data-dir " + dir.string() + " --content-dir " +
                              dir.string() + " --scene broken 2>/dev/null");
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace af::e2e
