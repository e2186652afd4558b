// A seeded skirmish from the command line: a real fight, deterministic, and tidy at the end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

nlohmann::json run_skirmish(const std::string& dir, const std::string& extra = "") {
  run_result r = run_airfight("--headless --scene skirmish --data-dir " + dir + " " + extra);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  auto last = r.out.find_last_of('{');
  return nlohmann::json::parse(r.out.substr(last == std::string::npos ? 0 : last));
}

TEST(skirmish_run, seeded_fight_has_kills_on_both_sides_and_cleans_up_after_itself) {
  auto dir = fresh_dir("skirmish").string();
  auto s = run_skirmish(dir, "--seed 6 --seconds 300");
  EXPECT_GT(s["kills_a"].get<int>(), 0) << s.dump();
  EXPECT_GT(s["kills_b"].get<int>(), 0) << s.dump();
  // What is left: the scene's own objects and the survivors with their parts. Wrecks,
  // shells, missiles, debris and smoke have all removed themselves.
  auto empty = run_skirmish(dir, "--seed 1 --seconds 1 --side-a 0 --side-b 0");
  auto one = run_skirmish(dir, "--seed 1 --seconds 1 --side-a 1 --side-b 0");
  int per_aircraft = one["objects"].get<int>() - empty["objects"].get<int>();
  int survivors = s["alive_a"].get<int>() + s["alive_b"].get<int>();
  int expected = empty["objects"].get<int>() + survivors * per_aircraft;
  EXPECT_LE(s["objects"].get<int>(), expected + 30) << s.dump();
}

TEST(skirmish_run, same_seed_same_summary) {
  auto dir = fresh_dir("skirmish-det").string();
  auto a = run_skirmish(dir, "--seed 7 --seconds 60");
  auto b = run_skirmish(dir, "--seed 7 --seconds 60");
  a.erase("wall_seconds");
  b.erase("wall_seconds");
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace af::e2e
