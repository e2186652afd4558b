// The store command on stores it cannot use, on writes it loses, and on first opens by several
// processes at once. Exit codes: 0 done, 1 store unusable or write lost, 2 bad usage or value.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int store_failed = 1;
constexpr int bad_value = 2;

// Reads the whole file with its newlines kept. A file that cannot be opened gives an empty string,
// not a failure.
std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Permissions do not stop root: run the binary as an ordinary user then.
std::string unprivileged() {
  // The prefix ends in a space so that it can stand straight before the binary's path. For an
  // ordinary user it is empty and the command stays as it is.
  return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

// An exit_code of -1 means that no exit code was obtained: the shell did not start or did not end
// normally.
struct command_result {
  int exit_code;
  std::string out, err;
};

// The command line goes through a shell, so quotes and $(...) in `command` are resolved before the
// binary sees its arguments. Standard output comes through the pipe and standard error through a
// file, which keeps the two apart for the tests.
command_result run_store(const fs::path& data_dir, const std::string& command,
                         const std::string& prefix = "") {
  // The file lies beside the data folder, not in it: for dir/data it is dir/data.err. The shell
  // opens it before the prefix changes the user, so an unprivileged run can still write its errors
  // there.
  const fs::path err_file = data_dir.parent_path() / (data_dir.filename().string() + ".err");
  const std::string cmd = prefix + AIRFIGHT_BINARY + std::string(" --data-dir ") +
                          data_dir.string() + " store " + command + " 2>" + err_file.string();
  command_result r{-1, {}, {}};
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    // pclose returns a wait status, not an exit code, and WEXITSTATUS has a meaning only after a
    // normal exit.
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Read only after pclose, when the process has ended and its error text is complete.
  r.err = file_text(err_file);
  fs::remove(err_file);
  return r;
}

// Closing the connection in the destructor rolls back its open transaction and frees its locks,
// also when an ASSERT leaves the test early. Closing a null connection does nothing.
struct held_lock {
  sqlite3* db = nullptr;
  ~held_lock() { sqlite3_close(db); }
};

// Each case leaves the store holding 1234 coins, or a path that cannot hold a store at all, and
// then gets in the way.
struct unusable_case {
  const char* name;
  // The lock belongs to the test, so a connection opened here stays open while the command runs.
  void (*trouble)(const fs::path& data_dir, held_lock& lock);
  const char* command;
  // True where file permissions make the trouble, since root would pass them.
  bool as_user;
  // Text that must occur in the command's standard error.
  const char* reason;
};
// GoogleTest finds this by argument lookup and shows the case's name instead of its raw bytes.
void PrintTo(const unusable_case& c, std::ostream* out) { *out << c.name; }

// ASSERT needs a function that returns void, and a failure here ends this helper only, not its
// caller.
void store_1234(const fs::path& data_dir) {
  fs::create_directories(data_dir);
  ASSERT_EQ(run_store(data_dir, "set money 1234").exit_code, 0);
}

const unusable_case unusable_cases[] = {
    {"store_path_is_a_directory",
     [](const fs::path& data_dir, held_lock&) { fs::create_directories(data_dir / "progress.db"); },
     "set money 5", false, "cannot use"},
    {"unreadable_file",
     [](const fs::path& data_dir, held_lock&) {
       store_1234(data_dir);
       fs::permissions(data_dir / "progress.db", fs::perms::none);
     },
     "get money", true, "unable to open"},
    {"read_only_file",
     [](const fs::path& data_dir, held_lock&) {
       store_1234(data_dir);
       // The file stays readable, so only a write fails: this case has to use set, where the
       // unreadable file can use get.
       fs::permissions(data_dir / "progress.db",
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     "set money 5", true, "readonly"},
    {"held_by_another_process",
     [](const fs::path& data_dir, held_lock& lock) {
       store_1234(data_dir);
       ASSERT_EQ(sqlite3_open((data_dir / "progress.db").c_str(), &lock.db), SQLITE_OK);
       // BEGIN IMMEDIATE, used in a test below, still lets readers in, so this case takes
       // exclusive locking to stop a get. The update writes int_value onto itself and is not
       // committed, which leaves the 1234 coins as they were.
       ASSERT_EQ(sqlite3_exec(lock.db,
                              "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                              "UPDATE progress SET int_value = int_value WHERE key = 'money'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
     },
     "get money", false, "locked"},
};

class unusable_store : public testing::TestWithParam<unusable_case> {};

TEST_P(unusable_store, makes_the_command_exit_1_with_the_reason_and_keeps_what_is_stored) {
  const unusable_case& c = GetParam();
  const fs::path dir = fresh_dir(std::string("unusable-") + c.name);
  const fs::path data_dir = dir / "data";
  {
    // The inner scope ends the lock before the balance is read back; with it still held, that read
    // would fail as well.
    held_lock lock;
    c.trouble(data_dir, lock);
    const command_result got = run_store(data_dir, c.command, c.as_user ? unprivileged() : "");
    EXPECT_EQ(got.exit_code, store_failed) << got.err;
    EXPECT_EQ(got.out, "") << "nothing is printed for a store that cannot be read";
    EXPECT_NE(got.err.find(c.reason), std::string::npos) << got.err;
  }
  // Where progress.db is a directory there is no balance to compare. In the other cases the
  // owner's access is given back first, or the read would fail on the permissions set above.
  if (fs::is_regular_file(data_dir / "progress.db")) {
    fs::permissions(data_dir / "progress.db", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(run_store(data_dir, "get money").out, "1234\n");
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(store_command, unusable_store, testing::ValuesIn(unusable_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(store_command, a_write_that_waits_out_a_held_lock_is_lost_and_says_so) {
  const fs::path dir = fresh_dir("held-lock");
  store_1234(dir);
  held_lock lock;
  ASSERT_EQ(sqlite3_open((dir / "progress.db").c_str(), &lock.db), SQLITE_OK);
  // Takes the write lock at once, without changing a row, and keeps it over both commands below.
  ASSERT_EQ(sqlite3_exec(lock.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  const command_result set = run_store(dir, "set money 5");
  EXPECT_EQ(set.exit_code, store_failed);
  EXPECT_NE(set.err.find("cannot write money: database is locked"), std::string::npos) << set.err;
  EXPECT_NE(set.err.find("money was not saved"), std::string::npos) << set.err;
  // Runs with the lock still held, so it shows both that reading goes on and that the 5 was not
  // written.
  const command_result get = run_store(dir, "get money");
  EXPECT_EQ(get.exit_code, 0) << "readers are not held up by a writer";
  EXPECT_EQ(get.out, "1234\n");
  fs::remove_all(dir);
}

TEST(store_command, values_that_no_integer_key_can_hold_exit_2_and_change_nothing) {
  const fs::path dir = fresh_dir("bad-values");
  store_1234(dir);
  // 2147483648 and -2147483649 lie one step outside the 32-bit range. 12abc and 1.5 begin with a
  // valid integer, so a parser that stops at the first odd character would store 12 or 1. The
  // quoted pair reaches the binary as an empty argument.
  for (const char* value : {"lots", "2147483648", "-2147483649", "12abc", "1.5", "\"\""}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(run_store(dir, std::string("set money ") + value).exit_code, bad_value);
  }
  EXPECT_EQ(run_store(dir, "get money").out, "1234\n");
  // The two ends of the range are themselves valid, which pins the limit between 2147483647 and
  // 2147483648.
  EXPECT_EQ(run_store(dir, "set money 2147483647").exit_code, 0);
  EXPECT_EQ(run_store(dir, "set money -2147483648").exit_code, 0);
  fs::remove_all(dir);
}

TEST(store_command, an_absent_key_reads_as_the_game_reads_it_and_says_so) {
  const fs::path dir = fresh_dir("absent-key");
  store_1234(dir);
  // store_1234 writes only money, so mission has no entry yet. Standard output is 0 both now and
  // after the set below; only the note on standard error tells the two apart.
  const command_result absent = run_store(dir, "get mission");
  EXPECT_EQ(absent.exit_code, 0);
  EXPECT_EQ(absent.out, "0\n");
  EXPECT_NE(absent.err.find("store get: mission is not stored"), std::string::npos) << absent.err;
  ASSERT_EQ(run_store(dir, "set mission 0").exit_code, 0);
  const command_result zero = run_store(dir, "get mission");
  EXPECT_EQ(zero.out, "0\n");
  EXPECT_EQ(zero.err, "") << "a stored 0 is no absent key";
  fs::remove_all(dir);
}

// `store list` prints one "KEY VALUE" line per entry: nothing may be stored that breaks one.
TEST(store_command, keys_and_values_that_would_break_the_list_are_refused) {
  const fs::path dir = fresh_dir("list-lines");
  store_1234(dir);
  // The shell's printf turns the escapes into a real newline and a real escape character. If the
  // last value were stored, the list would show a second line, "money 99", that looks like an
  // entry of its own.
  for (const char* command : {"set '' 5", "set 'a b' 5", "set \"$(printf 'a\\nb')\" 5",
                              "set \"$(printf 'x\\033[2J')\" 5",
                              "set language \"$(printf 'en\\nmoney 99')\""}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run_store(dir, command).exit_code, bad_value);
  }
  EXPECT_EQ(run_store(dir, "list").out, "money 1234\n");
  fs::remove_all(dir);
}

TEST(store_command, processes_opening_a_new_store_at_once_lose_no_write) {
  constexpr int processes = 8;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The race is in creating the store, so each round starts from a new folder instead of reusing
    // the last one.
    const fs::path dir = fresh_dir("first-opens") / "data";
    // All writers are started in the background and their process ids kept as p0, p1 and so on.
    // The waits come after the last start, so the runs overlap, and they print the exit codes in
    // start order whichever process ends first.
    std::string script;
    for (int i = 0; i < processes; ++i)
      script += std::string(AIRFIGHT_BINARY) + " --data-dir " + dir.string() + " store set k" +
                std::to_string(i) + " " + std::to_string(i) + " & p" + std::to_string(i) + "=$!; ";
    for (int i = 0; i < processes; ++i) script += "wait $p" + std::to_string(i) + "; echo $?; ";
    std::string codes;
    if (std::FILE* p = popen(script.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) codes += buf;
      pclose(p);
    }
    // One 0 for each writer: this text has to change together with `processes`.
    EXPECT_EQ(codes, "0\n0\n0\n0\n0\n0\n0\n0\n");
    const command_result list = run_store(dir, "list");
    std::string want;
    // Each key holds its own number, so a lost or mixed-up write shows as a missing or wrong line.
    for (int i = 0; i < processes; ++i)
      want += "k" + std::to_string(i) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(list.out, want);
    EXPECT_FALSE(fs::exists(dir / "progress.db.damaged-1"));
    fs::remove_all(dir.parent_path());
  }
}

// The command shows what is stored; the game reads it within the range of each key.
TEST(store_command, the_game_reads_extreme_stored_values_within_their_ranges) {
  const fs::path dir = fresh_dir("extreme-values");
  ASSERT_EQ(run_store(dir, "set money -5").exit_code, 0);
  ASSERT_EQ(run_store(dir, "set mission 2147483647").exit_code, 0);
  ASSERT_EQ(run_store(dir, "set help 1").exit_code, 0);
  const run_result game =
      run_airfight("--headless --data-dir " + dir.string() + " --until-scene mainbar");
  ASSERT_EQ(game.exit_code, 0);
  // Takes the text from the last opening brace to the end, which works only while the summary
  // holds no nested object.
  const auto summary = nlohmann::json::parse(game.out.substr(game.out.find_last_of('{')));
  EXPECT_EQ(summary["money"], 0);
  EXPECT_EQ(summary["mission"], 72);
  // The limit of 72 applies to what the game reads; its run leaves the stored number as it was.
  EXPECT_EQ(run_store(dir, "get mission").out, "2147483647\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace af::e2e
