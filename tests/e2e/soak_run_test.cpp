// Long-run modes of the binary: sorties in a row, and frame-cost reports of a long skirmish.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

// Runs the binary in its two long modes and checks the JSON lines it prints, one object to a line,
// with the closing verdict or summary last. Other output is skipped by looking at the first
// character of a line. The soak test compares object and component counts with a baseline to find
// leaks, then repeats the soak with the same seed. The report test checks the figures for each
// window of game time.
std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("{")) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(soak_run, sorties_in_a_row_leave_the_menu_as_it_was_and_a_seed_repeats_them) {
  auto dir = fresh_dir("soak");
  auto run = [&](const char* name) {
    return run_airfight("--headless --soak 3 --seed 4 --data-dir " + (dir / name).string());
  };
  run_result a = run("a");
  ASSERT_EQ(a.exit_code, 0) << a.out;
  auto lines = json_lines(a.out);
  ASSERT_EQ(lines.size(), 4u) << a.out;
  const nlohmann::json& verdict = lines.back();
  EXPECT_EQ(verdict["soak"], "pass") << a.out;
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json& sortie = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(sortie["sortie"], i);
    EXPECT_NE(sortie["result"], "none") << sortie.dump();
    EXPECT_EQ(sortie["objects"], verdict["baseline"]["objects"]);
    EXPECT_EQ(sortie["components"], verdict["baseline"]["components"]);
    EXPECT_GT(sortie["rss_kib"].get<int>(), 0);
  }
  // The picks and the battles come from the seed: a second soak flies the same sorties.
  auto again = json_lines(run("b").out);
  ASSERT_EQ(again.size(), lines.size());
  // Stops one short of the end, so the verdict is left out of the comparison. Memory use is erased
  // first because it can differ between processes playing the same sorties.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    lines[i].erase("rss_kib");
    again[i].erase("rss_kib");
    EXPECT_EQ(lines[i], again[i]);
  }
  // Not reached when an ASSERT fails, so the data stays on disk for a look.
  std::filesystem::remove_all(dir);
}

TEST(soak_run, a_long_skirmish_reports_each_window_of_game_time) {
  auto dir = fresh_dir("report");
  run_result r =
      run_airfight("--headless --scene skirmish --respawn --seconds 3 --report-every 1 " +
                   std::string("--data-dir ") + dir.string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;  // three windows, then the summary
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json& w = lines[static_cast<std::size_t>(i)];
    EXPECT_EQ(w["report_at"], i + 1.0);
    // A window counts its own frames, not the total so far: 1 s at 0.02 s a frame is 50.
    EXPECT_EQ(w["frames"], 50);
    EXPECT_GT(w["frame_us_median"].get<double>(), 0);
    EXPECT_LE(w["frame_us_median"].get<double>(), w["frame_us_max"].get<double>());
    EXPECT_GE(w["frame_cpu_us_median"].get<double>(), 0);
    EXPECT_GT(w["rss_kib"].get<int>(), 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af::e2e
