// A seeded sortie and a seeded skirmish, summarised with their state hash at fixed frames, against
// tests/golden/determinism.json: any change to what the simulation computes, or in which order,
// shows here with the run and the frame where it first differs. When the change is intended,
// AIRFIGHT_UPDATE_GOLDEN=1 rewrites the file from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

constexpr const char* golden_file = AIRFIGHT_GOLDEN_DIR "/determinism.json";
constexpr const char* update_variable = "AIRFIGHT_UPDATE_GOLDEN";
constexpr double frame_seconds = 0.02;

struct golden_run {
  std::string name;
  std::string flags;
  std::vector<int> frames;
};

const std::vector<golden_run>& golden_runs() {
  static const std::vector<golden_run> runs = {
      // The score screen is up from frame 2000; by 3000 the menu shows the reward paid.
      {"sortie_mission4_seed7",
       "--scene test --mission 4 --autopilot --seed 7",
       {250, 500, 1000, 1500, 2000, 3000}},
      {"skirmish_8v8_seed3",
       "--scene skirmish --side-a 8 --side-b 8 --seed 3",
       {100, 250, 750, 1500}},
      // Enough aircraft that the pilots' scans and the physics work at a crowd's scale.
      {"skirmish_100v100_seed5",
       "--scene skirmish --side-a 100 --side-b 100 --seed 5",
       {250, 1000, 1500}},
  };
  return runs;
}

// The summary of a fresh run stopped at `frames`, without the one field that is wall time.
nlohmann::ordered_json summary_at(const golden_run& run, int frames) {
  const auto dir = fresh_dir("golden-" + run.name + "-" + std::to_string(frames));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", frames * frame_seconds);
  const run_result r = run_airfight("--headless --dt 0.02 --seconds " + std::string(seconds) +
                                    " --data-dir " + dir.string() + " " + run.flags);
  std::filesystem::remove_all(dir);
  const auto start = r.out.find_last_of('{');
  if (r.exit_code != 0 || start == std::string::npos)
    return {{"error", "exit code " + std::to_string(r.exit_code) + ": " + r.out}};
  auto summary = nlohmann::ordered_json::parse(r.out.substr(start));
  summary.erase("wall_seconds");
  return summary;
}

// Every run at every frame, side by side.
nlohmann::ordered_json measure_all() {
  std::vector<std::pair<std::string, std::future<nlohmann::ordered_json>>> pending;
  for (const auto& run : golden_runs())
    for (int frames : run.frames)
      pending.emplace_back(run.name + "/" + std::to_string(frames),
                           std::async(std::launch::async, summary_at, run, frames));
  nlohmann::ordered_json all;
  for (auto& [where, summary] : pending) {
    const auto slash = where.find('/');
    all[where.substr(0, slash)][where.substr(slash + 1)] = summary.get();
  }
  return all;
}

std::string differing_fields(const nlohmann::ordered_json& golden,
                             const nlohmann::ordered_json& now) {
  std::string text;
  for (const auto& [field, value] : golden.items())
    if (!now.contains(field) || now[field] != value)
      text += "\n    " + field + ": golden " + value.dump() + ", now " +
              (now.contains(field) ? now[field].dump() : std::string("missing"));
  for (const auto& [field, value] : now.items())
    if (!golden.contains(field))
      text += "\n    " + field + ": not in the golden file, now " + value.dump();
  return text;
}

TEST(determinism_golden, seeded_runs_match_the_golden_file) {
  const nlohmann::ordered_json now = measure_all();
  if (const char* update = std::getenv(update_variable); update && std::string(update) == "1") {
    std::ofstream(golden_file) << now.dump(2) << "\n";
    GTEST_SKIP() << "rewrote " << golden_file;
  }
  std::ifstream in(golden_file);
  ASSERT_TRUE(in) << "no golden file " << golden_file << "; " << update_variable << "=1 writes it";
  const auto golden = nlohmann::ordered_json::parse(in);
  for (const auto& run : golden_runs())
    // The earliest differing frame of a run is the one to look at; later ones follow from it.
    for (int frames : run.frames) {
      const std::string at = std::to_string(frames);
      ASSERT_TRUE(golden.contains(run.name) && golden[run.name].contains(at))
          << run.name << " at frame " << at << " is not in " << golden_file << "; "
          << update_variable << "=1 rewrites it";
      const std::string diff = differing_fields(golden[run.name][at], now[run.name][at]);
      if (diff.empty()) continue;
      ADD_FAILURE() << run.name << " (" << run.flags << ") differs at frame " << at << ":" << diff
                    << "\nIf the change of the simulation is intended: " << update_variable
                    << "=1 ctest --preset dev -R determinism_golden";
      break;
    }
}

}  // namespace
}  // namespace af::e2e
