// The check that scripts/store-faults runs after each kill, on stores that break its rules and on
// stores that keep them: it must tell a change that landed whole or not at all from one that
// landed in part, and a balance that is not the sum of the committed changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

namespace fs = std::filesystem;

// A first win committed (mission 1, its 650 coins), then a second in flight at the kill.
constexpr const char* committed_win = "change win 650 money=650 mission=1\ndone\n";
constexpr const char* win_in_flight = "change win 700 money=1350 mission=2\n";

struct check_case {
  std::string name;
  std::string journal;
  int money;
  int mission;
  int exit_code;
  std::string verdict;  // part of the check's output
};

void PrintTo(const check_case& c, std::ostream* os) { *os << c.name; }

const std::vector<check_case> check_cases = {
    {"every_committed_change_there", committed_win, 650, 1, 0, "1 changes committed"},
    {"money_is_not_the_sum", committed_win, 651, 1, 1, "money is 651"},
    {"a_committed_unlock_missing", committed_win, 650, 0, 1, "mission is 0, committed 1"},
    {"the_change_in_flight_landed_whole", std::string(committed_win) + win_in_flight, 1350, 2, 0,
     "landed"},
    {"the_change_in_flight_lost_whole", std::string(committed_win) + win_in_flight, 650, 1, 0,
     "lost"},
    {"a_first_win_unlocked_without_its_coins", std::string(committed_win) + win_in_flight, 650, 2,
     1, "landed in part"},
    {"a_first_win_paid_without_its_unlock", std::string(committed_win) + win_in_flight, 1350, 1, 1,
     "landed in part"},
    // The kill cut the line of the next change: it never reached the store.
    {"a_cut_line_is_dropped", std::string(committed_win) + "change upgr", 650, 1, 0,
     "none in doubt"},
};

class store_stress_check : public testing::TestWithParam<check_case> {};

TEST_P(store_stress_check, tells_whole_changes_from_broken_ones) {
  const check_case& c = GetParam();
  const fs::path dir = fresh_dir("store-stress-" + c.name);
  const std::string data = "--data-dir " + (dir / "data").string() + " ";
  ASSERT_EQ(run_airfight(data + "store set money " + std::to_string(c.money)).exit_code, 0);
  ASSERT_EQ(run_airfight(data + "store set mission " + std::to_string(c.mission)).exit_code, 0);
  const fs::path journal = dir / "journal";
  std::ofstream(journal) << c.journal;
  const run_result r = run_airfight(data + "store-stress check " + journal.string() + " 2>&1");
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_NE(r.out.find(c.verdict), std::string::npos) << r.out;
  // A settled change is recorded, so that the next check counts it once.
  if (c.exit_code == 0 && c.verdict != "none in doubt") {
    EXPECT_EQ(run_airfight(data + "store-stress check " + journal.string()).exit_code, 0);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(cases, store_stress_check, testing::ValuesIn(check_cases),
                         [](const auto& info) { return info.param.name; });

TEST(store_stress, a_damaged_file_fails_the_check) {
  const fs::path dir = fresh_dir("store-stress-damaged");
  const std::string data = "--data-dir " + (dir / "data").string() + " ";
  ASSERT_EQ(run_airfight(data + "store set money 650").exit_code, 0);
  {
    std::fstream file(dir / "data" / "progress.db",
                      std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 + 8);
    file << std::string(64, '\x7f');
  }
  const fs::path journal = dir / "journal";
  std::ofstream(journal) << committed_win;
  const run_result r = run_airfight(data + "store-stress check " + journal.string() + " 2>&1");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("VIOLATION"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace af::e2e
