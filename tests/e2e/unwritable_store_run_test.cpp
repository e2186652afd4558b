// A store the game can read but not write (a read-only data folder, a full disk at start): the
// game shows what is saved, says that this run's progress will not be kept, and ends non-zero
// when it was not; the store command reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct shell_result {
  int exit_code = -1;
  std::string out;  // stdout and stderr
};

shell_result run_shell(const std::string& command) {
  shell_result r;
  if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

// The last line that starts with `start`.
std::string last_line(const std::string& out, const std::string& start) {
  std::string found;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (out.compare(at, start.size(), start) == 0) found = out.substr(at, end - at);
    at = end + 1;
  }
  return found;
}

struct unwritable_case {
  const char* name;
  void (*make_unwritable)(const fs::path& data_dir);
  std::string (*wrap)(const std::string& command);  // how the commands run
};
void PrintTo(const unwritable_case& c, std::ostream* out) { *out << c.name; }

const unwritable_case unwritable_cases[] = {
    {"read_only_data_folder",
     [](const fs::path& data_dir) {
       fs::permissions(data_dir / "progress.db",
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       fs::permissions(data_dir, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
     },
     // Permissions do not stop root.
     [](const std::string& command) {
       return (geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
              command;
     }},
    // No file may grow by a byte: as on a full disk, SQLite cannot even make its index beside
    // the file (the signal that a real disk never sends is ignored).
    {"full_disk_at_start", [](const fs::path&) {},
     [](const std::string& command) {
       return "(trap '' XFSZ; ulimit -f 0; exec " + command + ")";
     }},
};

class unwritable_store : public testing::TestWithParam<unwritable_case> {};

TEST_P(unwritable_store, shows_what_is_saved_and_says_the_run_is_not_kept) {
  const unwritable_case& c = GetParam();
  const fs::path dir = fresh_dir(std::string("unwritable-") + c.name);
  const fs::path data_dir = dir / "data";
  const std::string store = std::string(AIRFIGHT_BINARY) + " --data-dir " + data_dir.string();
  ASSERT_EQ(run_shell(store + " store set money 5000").exit_code, 0);
  ASSERT_EQ(run_shell(store + " store set mission 3").exit_code, 0);
  c.make_unwritable(data_dir);

  const shell_result get = run_shell(c.wrap(store + " store get money"));
  EXPECT_EQ(get.exit_code, 0) << get.out;
  EXPECT_EQ(last_line(get.out, ""), "5000") << get.out;
  const shell_result set = run_shell(c.wrap(store + " store set money 1"));
  EXPECT_EQ(set.exit_code, 1);
  EXPECT_THAT(set.out, HasSubstr("money was not saved"));

  const shell_result game = run_shell(
      c.wrap(std::string(AIRFIGHT_BINARY) + " --headless --data-dir " + data_dir.string() +
             " --scene test --mission 0 --autopilot --until-scene mainbar"));
  EXPECT_THAT(game.out, HasSubstr("progress of this run will not be kept"));
  EXPECT_THAT(game.out, HasSubstr("not saved"));
  EXPECT_EQ(game.exit_code, 1);
  const std::string summary_line = last_line(game.out, "{");
  ASSERT_FALSE(summary_line.empty()) << game.out;
  const auto summary = nlohmann::json::parse(summary_line);
  EXPECT_EQ(summary["money"], 5000 + summary["reward"].get<int>()) << "the saved coins show";
  EXPECT_EQ(summary["mission"], 3);

  fs::permissions(data_dir, fs::perms::owner_all);
  fs::permissions(data_dir / "progress.db", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run_shell(store + " store get money").out, "5000\n") << "nothing lost";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(game, unwritable_store, testing::ValuesIn(unwritable_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af::e2e
