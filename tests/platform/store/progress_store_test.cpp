/*
 * Exercises a key and value store kept in an SQLite file, from plain reads and writes to failures
 * of the disk and of the process. Tests open a store in memory or in a temporary directory, write
 * through it, then read back through the same store, another store on the file or a raw SQLite
 * connection. The second route matters because the writing store also answers with writes that
 * failed to save. Tests that limit file size or kill a writer do so in child processes and learn
 * the outcome through exit codes or pipes.
 */
#include "platform/store/progress_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "full_disk.h"
#include "platform/core/log_service.h"

namespace af {
namespace {

namespace fs = std::filesystem;
using kind = progress_store::entry::kind;

// A directory of its own per test, removed with all it holds, including the -wal and -shm
// companions and files moved aside. Tests declare it before the stores in it, so those are closed
// before the directory goes.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "airfight-store-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~temp_dir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  fs::path file() const { return path_ / progress_store::file_name; }

 private:
  fs::path path_;
};

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

fs::path with_suffix(fs::path p, std::string_view suffix) {
  // Appends to the file name itself; operator/ would make the suffix a new path component.
  p += suffix;
  return p;
}

// Works on its own connection, which creates the file if it is absent. It returns nothing because
// ASSERT_ macros can be used only in functions that return void.
void run_sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Returns "ok" for a sound database, otherwise SQLite's first finding or an error text. Reading
// the file also recovers a WAL left by a killed writer, so the check covers the state the next
// reader would see.
std::string integrity_of(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    verdict = sqlite3_step(statement) == SQLITE_ROW
                  ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                  : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return verdict;
}

// Both ends of the int range, negative values, an empty text, quotes and multi-byte UTF-8: values
// that unescaped SQL, a narrower type or a special meaning for empty would change.
const int int_values[] = {0, 1, -1, 8888, INT_MIN, INT_MAX};
const char* const text_values[] = {"", "Vivo", "5/28/2014 1:00:00 AM", "it's \"quoted\"",
                                   "\xc3\xbc\xe2\x82\xac"};

void write_samples(progress_store& store) {
  for (int v : int_values) store.set_int("int" + std::to_string(v), v);
  for (int i = 0; auto text : text_values) store.set_string("text" + std::to_string(i++), text);
}

void expect_samples(const progress_store& store) {
  for (int v : int_values) EXPECT_EQ(store.get_int("int" + std::to_string(v)), v);
  for (int i = 0; auto text : text_values)
    EXPECT_EQ(store.get_string("text" + std::to_string(i++)), text);
}

TEST(progress_store, absent_keys_read_as_zero_and_empty) {
  const auto store = progress_store::open_in_memory();
  EXPECT_EQ(store->get_int("money"), 0);
  EXPECT_EQ(store->get_string("game_start_time"), "");
  EXPECT_TRUE(store->list().empty());
}

TEST(progress_store, reads_see_each_write_at_once) {
  const auto store = progress_store::open_in_memory();
  write_samples(*store);
  expect_samples(*store);
  store->set_int("money", 5);
  store->set_int("money", 7);
  EXPECT_EQ(store->get_int("money"), 7);
}

TEST(progress_store, a_key_holds_the_type_of_its_last_write) {
  const auto store = progress_store::open_in_memory();
  store->set_int("key", 42);
  store->set_string("key", "text");
  // The text has replaced the number: a key holds one value, so reading it as the old type gives
  // the same as an absent key.
  EXPECT_EQ(store->get_int("key"), 0);
  EXPECT_EQ(store->get_string("key"), "text");
  store->set_int("key", -3);
  EXPECT_EQ(store->get_int("key"), -3);
  EXPECT_EQ(store->get_string("key"), "");
}

TEST(progress_store, lists_every_key_in_key_order_with_its_type) {
  const auto store = progress_store::open_in_memory();
  store->set_int("mission", 13);
  store->set_string("VersionNum", "Oppo");
  store->set_int("lv10mg", 2);
  store->set_string("freetime", "");
  // Keys sort by byte, so the capital V comes before the lower-case letters. An empty text is
  // still an entry, though get_string could not tell it from an absent key.
  const auto entries = store->list();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "VersionNum");
  EXPECT_EQ(entries[0].type, kind::text);
  EXPECT_EQ(entries[0].text_value, "Oppo");
  EXPECT_EQ(entries[1].key, "freetime");
  EXPECT_EQ(entries[1].type, kind::text);
  EXPECT_EQ(entries[1].text_value, "");
  EXPECT_EQ(entries[2].key, "lv10mg");
  EXPECT_EQ(entries[2].type, kind::integer);
  EXPECT_EQ(entries[2].int_value, 2);
  EXPECT_EQ(entries[3].key, "mission");
  EXPECT_EQ(entries[3].int_value, 13);
}

TEST(progress_store_file, keeps_values_across_reopening) {
  const temp_dir dir;
  const fs::path file = dir.path() / "nested" / "data" / progress_store::file_name;
  log_service log;
  log.capture = true;
  // The store is a temporary that closes at the end of the statement, so the check below reads
  // through a new store.
  write_samples(*progress_store::open(file, log));
  EXPECT_TRUE(fs::exists(file));
  expect_samples(*progress_store::open(file, log));
  EXPECT_TRUE(log.captured.empty());
}

TEST(progress_store_file, a_second_store_on_the_file_sees_writes_at_once) {
  const temp_dir dir;
  log_service log;
  const auto game = progress_store::open(dir.file(), log);
  const auto command_line = progress_store::open(dir.file(), log);
  game->set_int("money", 100);
  EXPECT_EQ(command_line->get_int("money"), 100);
  command_line->set_string("VersionNum", "Other");
  EXPECT_EQ(game->get_string("VersionNum"), "Other");
}

// The table exactly as the version before the file mark made it.
constexpr const char* previous_version_table = R"(
CREATE TABLE IF NOT EXISTS progress (
  key TEXT PRIMARY KEY NOT NULL,
  int_value INTEGER CHECK (int_value BETWEEN -2147483648 AND 2147483647),
  text_value TEXT,
  CHECK ((int_value IS NULL) <> (text_value IS NULL))
) STRICT, WITHOUT ROWID)";

constexpr std::int64_t our_application_id = 0x41495246;

// Leaves application_id and user_version at SQLite's default of 0. The row fills one of the two
// value columns, as the table's CHECK requires.
void make_previous_version_store(const fs::path& file) {
  run_sql(file, previous_version_table);
  run_sql(file, "INSERT INTO progress VALUES ('money', 1234, NULL)");
}

std::int64_t pragma_of(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// Each case leaves a file at the store's path that cannot serve as the store: damaged, or not the
// game's even where it looks like it.
struct damage_case {
  const char* name;
  void (*damage)(const fs::path& file);
};
void PrintTo(const damage_case& c, std::ostream* out) { *out << c.name; }

// For each case the store must refuse the file, set it aside and start empty. They range from
// unreadable bytes through valid databases of other programs to files that differ from a real
// store in one detail, such as the id, the version number or an added index.
const damage_case damage_cases[] = {
    {"not_a_database",
     [](const fs::path& file) { write_bytes(file, std::string(5000, '\x5a') + "garbage"); }},
    {"corrupt_page",
     [](const fs::path& file) {
       log_service log;
       progress_store::open(file, log)->set_int("money", 500);
       std::string bytes = file_bytes(file);
       // Closing the store has brought its pages into the main file. The file must hold at least
       // two 4096-byte pages, or the fill below would run past the end of the string.
       ASSERT_GE(bytes.size(), 8192u);
       std::fill_n(bytes.begin() + 4096, 64, '\xff');  // the table's root page header
       write_bytes(file, bytes);
     }},
    {"truncated_store",
     [](const fs::path& file) {
       log_service log;
       progress_store::open(file, log)->set_int("money", 500);
       // Keeps the first page whole and 100 bytes of the second, so the file header is intact but
       // the table is cut off.
       fs::resize_file(file, 4096 + 100);
     }},
    {"table_of_another_shape",
     [](const fs::path& file) {
       run_sql(file,
               "CREATE TABLE progress (key TEXT PRIMARY KEY, value BLOB);"
               "INSERT INTO progress VALUES ('money', 500)");
     }},
    {"look_alike_table_that_is_not_strict",
     [](const fs::path& file) {
       // Without STRICT the INTEGER column accepts the text 'lots'. The column names match the
       // real table's, so the store has to recognise its table by more than those.
       run_sql(file,
               "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, "
               "text_value TEXT) WITHOUT ROWID;"
               "INSERT INTO progress VALUES ('money', 'lots', NULL)");
     }},
    {"foreign_database",
     [](const fs::path& file) {
       run_sql(file,
               "CREATE TABLE contacts (name TEXT, phone TEXT);"
               "INSERT INTO contacts VALUES ('Ann', '555')");
     }},
    {"our_table_beside_a_foreign_one",
     [](const fs::path& file) {
       // The progress table is sound here and would be adopted if it stood alone; the second table
       // shows that the file is not just the game's.
       make_previous_version_store(file);
       run_sql(file, "CREATE TABLE contacts (name TEXT)");
     }},
    {"our_table_under_another_programs_id",
     [](const fs::path& file) {
       make_previous_version_store(file);
       run_sql(file, "PRAGMA application_id = 1234");
     }},
    {"our_table_with_a_foreign_user_version",
     [](const fs::path& file) {
       make_previous_version_store(file);
       run_sql(file, "PRAGMA user_version = 7");
     }},
    {"empty_database_with_a_foreign_user_version",
     [](const fs::path& file) { run_sql(file, "PRAGMA user_version = 7"); }},
    {"store_of_a_newer_format",
     [](const fs::path& file) {
       // The store marks its files with user_version 1, so 2 stands for a format this code does
       // not know.
       log_service log;
       progress_store::open(file, log)->set_int("money", 500);
       run_sql(file, "PRAGMA user_version = 2");
     }},
    {"our_id_on_a_changed_table",
     [](const fs::path& file) {
       log_service log;
       progress_store::open(file, log)->set_int("money", 500);
       // Id and version are both right here; just the extra index gives the file away as altered.
       run_sql(file, "CREATE INDEX by_value ON progress (int_value)");
     }},
};

class damaged_store : public testing::TestWithParam<damage_case> {};

TEST_P(damaged_store, is_kept_aside_unchanged_and_a_fresh_store_begins) {
  const temp_dir dir;
  GetParam().damage(dir.file());
  const std::string damaged_bytes = file_bytes(dir.file());
  log_service log;
  log.capture = true;

  const auto store = progress_store::open(dir.file(), log);
  EXPECT_EQ(store->get_int("money"), 0);
  EXPECT_TRUE(store->list().empty());
  const fs::path kept = with_suffix(dir.file(), ".damaged-1");
  EXPECT_TRUE(file_bytes(kept) == damaged_bytes) << "the kept file differs";
  ASSERT_EQ(log.captured.size(), 1u);
  EXPECT_NE(log.captured[0].find(dir.file().string() + " is damaged"), std::string::npos);
  EXPECT_NE(log.captured[0].find(kept.string()), std::string::npos) << log.captured[0];

  store->set_int("money", 9);
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int("money"), 9);
  EXPECT_EQ(log.captured.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(progress_store_file, damaged_store, testing::ValuesIn(damage_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(progress_store_file, a_new_file_is_marked_as_the_games) {
  const temp_dir dir;
  log_service log;
  progress_store::open(dir.file(), log)->set_int("money", 1);
  EXPECT_EQ(pragma_of(dir.file(), "PRAGMA application_id"), our_application_id);
  EXPECT_EQ(pragma_of(dir.file(), "PRAGMA user_version"), 1);
}

TEST(progress_store_file, a_store_of_the_previous_version_is_adopted_and_marked) {
  const temp_dir dir;
  make_previous_version_store(dir.file());
  log_service log;
  log.capture = true;

  // The old value survives and the file stays where it is: adoption adds the marks without a log
  // line or a .damaged copy. Opening it again finds a file that is already marked.
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int("money"), 1234);
  EXPECT_EQ(pragma_of(dir.file(), "PRAGMA application_id"), our_application_id);
  EXPECT_EQ(pragma_of(dir.file(), "PRAGMA user_version"), 1);
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int("money"), 1234);
  EXPECT_TRUE(log.captured.empty());
  EXPECT_FALSE(fs::exists(with_suffix(dir.file(), ".damaged-1")));
}

TEST(progress_store, a_value_of_the_other_type_reads_as_absent_and_is_logged_once) {
  const temp_dir dir;
  log_service log;
  log.capture = true;
  const auto store = progress_store::open(dir.file(), log);
  store->set_string("money", "1234");
  store->set_int("VersionNum", 3);

  // Six reads of two mistyped keys may log two lines: one per key, however often it is read.
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(store->get_int("money"), 0);
    EXPECT_EQ(store->get_string("VersionNum"), "");
  }
  ASSERT_EQ(log.captured.size(), 2u);
  EXPECT_TRUE(log.contains("money holds text, not a whole number; read as 0"));
  EXPECT_TRUE(log.contains("VersionNum holds a whole number, not text"));
}

TEST(progress_store, reads_clamp_into_the_range_of_the_rule_and_log_once_per_key) {
  const auto store = progress_store::open_in_memory();
  // A rule that returns nullopt leaves the key unlimited. For level, reads move to the nearest end
  // of 0 to 8: 9 reads as 8 and -1 as 0.
  store->set_range_rule([](std::string_view key) -> std::optional<progress_store::int_range> {
    if (key == "level") return progress_store::int_range{0, 8};
    return std::nullopt;
  });
  const struct {
    int stored;
    int read;
  } cases[] = {{0, 0}, {8, 8}, {9, 8}, {INT_MAX, 8}, {-1, 0}, {INT_MIN, 0}};
  for (const auto& c : cases) {
    store->set_int("level", c.stored);
    EXPECT_EQ(store->get_int("level"), c.read) << c.stored;
  }
  store->set_int("other", INT_MIN);
  EXPECT_EQ(store->get_int("other"), INT_MIN);
  // level sorts before other, and its last stored value is INT_MIN although it reads as 0.
  EXPECT_EQ(store->list()[0].int_value, INT_MIN) << "listing shows what is stored";
}

TEST(progress_store_file, moving_aside_overwrites_nothing_and_takes_the_companions) {
  const temp_dir dir;
  const fs::path file = dir.file();
  write_bytes(file, std::string(5000, '\x5a'));
  write_bytes(with_suffix(file, "-wal"), "wal of the damaged file");
  // Number 1 is taken by a file and number 2 by a companion alone, so the first number with
  // nothing under any of its names is 3.
  write_bytes(with_suffix(file, ".damaged-1"), "first");
  write_bytes(with_suffix(file, ".damaged-2-shm"), "second");
  log_service log;
  log.capture = true;

  progress_store::open(file, log)->set_int("money", 1);

  EXPECT_EQ(file_bytes(with_suffix(file, ".damaged-1")), "first");
  EXPECT_EQ(file_bytes(with_suffix(file, ".damaged-2-shm")), "second");
  EXPECT_FALSE(fs::exists(with_suffix(file, ".damaged-2")));
  EXPECT_TRUE(file_bytes(with_suffix(file, ".damaged-3")) == std::string(5000, '\x5a'));
  EXPECT_EQ(file_bytes(with_suffix(file, ".damaged-3-wal")), "wal of the damaged file");
  EXPECT_TRUE(log.contains(with_suffix(file, ".damaged-3").string()));
}

TEST(progress_store_file, an_unusable_path_gives_a_store_for_this_run) {
  const temp_dir dir;
  fs::create_directories(dir.file());  // a directory where the file should be
  log_service log;
  log.capture = true;

  const auto store = progress_store::open(dir.file(), log);
  store->set_int("money", 3);
  EXPECT_EQ(store->get_int("money"), 3);
  EXPECT_TRUE(fs::is_directory(dir.file()));
  EXPECT_FALSE(fs::exists(with_suffix(dir.file(), ".damaged-1")));
  EXPECT_TRUE(log.contains(dir.file().string() + " cannot be used"));
}

// Prints the reason for the test's output and returns the exit code that makes the parent's check
// fail.
int child_failure(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// Runs in a child process so that the file size limit ends with it.
int write_through_a_full_disk(const fs::path& file) {
  log_service log;
  log.capture = true;
  auto store = progress_store::open(file, log);
  // A first write succeeds before the limit is set, so the file already holds a value when the
  // second write is refused.
  store->set_int("money", 1);
  const rlimit unlimited = fill_the_disk(file);
  // A refused write shows in four ways: set_int returns false, failed() turns true, the log names
  // the key, and the new value still reads back in this run.
  if (store->set_int("money", 2)) return child_failure("the lost write was reported as saved");
  if (!store->failed()) return child_failure("the store does not say that it failed");
  if (!log.contains("error: progress store " + file.string() + ": cannot write money"))
    return child_failure("the failed write was not logged");
  if (store->get_int("money") != 2) return child_failure("the failed write is not readable");

  setrlimit(RLIMIT_FSIZE, &unlimited);
  // An unrelated write with room again must carry the refused one along. The store is then closed,
  // so that the values come from the file and not from the store that remembers them.
  store->set_int("mission", 3);
  store.reset();
  const auto reopened = progress_store::open(file, log);
  if (reopened->get_int("money") != 2 || reopened->get_int("mission") != 3)
    return child_failure("the failed write was not saved once the disk had room");
  return 0;
}

TEST(progress_store_file, a_failed_write_is_logged_readable_and_saved_later) {
  const temp_dir dir;
  // The statement runs in a child process and the function's result becomes its exit code;
  // std::_Exit ends the child without running destructors, so its copy of dir does not remove the
  // directory.
  EXPECT_EXIT(std::_Exit(write_through_a_full_disk(dir.file())), testing::ExitedWithCode(0), "");
}

// The unlock and the reward of a first win, as the score screen writes them.
void write_first_win(progress_store& store) {
  store.set_int("mission", 1);
  store.set_int("money", 650);
}

TEST(progress_store_file, a_transaction_lands_whole_when_it_commits) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  const auto other_process = progress_store::open(dir.file(), log);
  {
    progress_store::transaction together(*store);
    write_first_win(*store);
    EXPECT_EQ(store->get_int("mission"), 1) << "reads see the transaction's writes";
    EXPECT_EQ(store->list().size(), 2u);
    EXPECT_EQ(other_process->get_int("mission"), 0) << "nothing reaches the file before the commit";
    EXPECT_TRUE(together.commit());
  }
  EXPECT_EQ(other_process->get_int("mission"), 1);
  EXPECT_EQ(other_process->get_int("money"), 650);
}

TEST(progress_store_file, a_transaction_left_uncommitted_writes_nothing) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  store->set_int("money", 100);
  {
    progress_store::transaction together(*store);
    write_first_win(*store);
  }
  // The destructor undid both writes without a commit: mission is absent again and money is back
  // at 100, in this store and in the file.
  EXPECT_EQ(store->get_int("mission"), 0);
  EXPECT_EQ(store->get_int("money"), 100);
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int("money"), 100);
}

TEST(progress_store_file, a_writer_killed_inside_a_transaction_leaves_neither_write) {
  const temp_dir dir;
  int fds[2];
  // The pipe tells the parent that the first write of the transaction is done, so the kill cannot
  // come too early.
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    log_service log;
    const auto store = progress_store::open(dir.file(), log);
    progress_store::transaction together(*store);
    store->set_int("mission", 1);
    const char written = 1;
    if (write(fds[1], &written, 1) != 1) std::_Exit(1);
    pause();  // killed here, between the unlock and the reward
    store->set_int("money", 650);
    together.commit();
    std::_Exit(0);
  }
  // With its own write end closed, the parent's read returns 0 if the child dies early instead of
  // waiting forever.
  close(fds[1]);
  char written = 0;
  ASSERT_EQ(read(fds[0], &written, 1), 1);
  // SIGKILL cannot be caught, so neither the transaction's destructor nor any closing code runs.
  // Waiting for the child makes sure its locks and files are released before the store is opened.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(fds[0]);

  log_service log;
  log.capture = true;
  const auto store = progress_store::open(dir.file(), log);
  EXPECT_EQ(store->get_int("mission"), 0);
  EXPECT_EQ(store->get_int("money"), 0);
  EXPECT_TRUE(log.captured.empty());
}

// Runs in a child so that the file size limit ends with it.
int commit_through_a_full_disk(const fs::path& file) {
  log_service log;
  log.capture = true;
  auto store = progress_store::open(file, log);
  store->set_int("help", 1);
  const rlimit unlimited = fill_the_disk(file);
  progress_store::transaction together(*store);
  write_first_win(*store);
  if (together.commit()) return child_failure("the refused commit was reported as saved");
  // Within this store the refused pair stays readable, while the other connection must see neither
  // half of it.
  if (store->get_int("mission") != 1 || store->get_int("money") != 650)
    return child_failure("the refused writes are not read back in this run");
  const auto other_process = progress_store::open(file, log);
  if (other_process->get_int("mission") != 0 || other_process->get_int("money") != 0)
    return child_failure("part of the refused transaction is in the file");

  setrlimit(RLIMIT_FSIZE, &unlimited);
  // The refused pair has to reach the file along with this write, although its key is a different
  // one.
  store->set_int("rating", 2);
  if (other_process->get_int("mission") != 1 || other_process->get_int("money") != 650)
    return child_failure("the refused writes did not come along with the next write");
  return 0;
}

TEST(progress_store_file, a_refused_commit_writes_none_of_it_and_keeps_it_for_later) {
  const temp_dir dir;
  EXPECT_EXIT(std::_Exit(commit_through_a_full_disk(dir.file())), testing::ExitedWithCode(0), "");
}

// Runs in a child so that the file size limit ends with it.
int retry_through_a_full_disk(const fs::path& file) {
  log_service log;
  log.capture = true;
  auto store = progress_store::open(file, log);
  store->set_int("help", 1);
  const rlimit unlimited = fill_the_disk(file);
  {
    progress_store::transaction together(*store);
    write_first_win(*store);
    together.commit();
  }
  if (!store->has_unsaved()) return child_failure("the refused reward is not held as unsaved");
  if (store->save_unsaved()) return child_failure("a retry on a full disk was reported as saved");

  setrlimit(RLIMIT_FSIZE, &unlimited);
  // No new write prompts this one: save_unsaved() alone brings the pair into the file.
  if (!store->save_unsaved()) return child_failure("the retry with room again failed");
  if (store->has_unsaved()) return child_failure("saved writes are still held as unsaved");
  const auto other_process = progress_store::open(file, log);
  if (other_process->get_int("mission") != 1 || other_process->get_int("money") != 650)
    return child_failure("the retry did not bring the reward into the file");
  return 0;
}

TEST(progress_store_file, a_retry_saves_refused_writes_once_the_disk_has_room) {
  const temp_dir dir;
  EXPECT_EXIT(std::_Exit(retry_through_a_full_disk(dir.file())), testing::ExitedWithCode(0), "");
}

// A child on a disk where no file may grow: the store cannot even make its index beside the file.
int open_on_a_full_disk(const fs::path& file) {
  // By default SIGXFSZ ends a process that writes past its file size limit. Ignored, it leaves the
  // write to fail with an error, which the store can handle.
  signal(SIGXFSZ, SIG_IGN);
  // A soft limit of 0 bytes stops regular files from growing at all, while what is already saved
  // can still be read.
  const rlimit full{0, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &full);
  log_service log;
  log.capture = true;
  const auto store = progress_store::open(file, log);
  if (!store->read_only()) return child_failure("the store is not open read-only");
  if (store->get_int("money") != 1234) return child_failure("the saved coins do not show");
  if (!log.contains("progress of this run will not be kept"))
    return child_failure("the log does not say that progress will not be kept");
  if (store->set_int("money", 1300)) return child_failure("a write was reported as saved");
  if (store->get_int("money") != 1300) return child_failure("this run's write is not read back");
  if (!store->has_unsaved()) return child_failure("the write is not held as unsaved");
  store->checkpoint();
  return 0;
}

TEST(progress_store_file, a_store_that_cannot_be_written_opens_read_only_showing_what_is_saved) {
  const temp_dir dir;
  {
    log_service log;
    progress_store::open(dir.file(), log)->set_int("money", 1234);
  }
  EXPECT_EXIT(std::_Exit(open_on_a_full_disk(dir.file())), testing::ExitedWithCode(0), "");
  log_service log;
  // The child's 1300 stayed in its own run: the file still says 1234 once a process without the
  // limit opens it.
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int("money"), 1234);
}

// Children wait on a pipe that the parent closes, so that all of them open the new file at once.
TEST(progress_store_file, processes_opening_a_new_store_at_once_lose_no_write) {
  constexpr int processes = 8;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const temp_dir dir;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        // A pipe reads as ended once all copies of its write end are closed, so each child has to
        // drop the one it inherited or none would start.
        close(start[1]);
        char ignored;
        if (read(start[0], &ignored, 1) != 0) std::_Exit(3);
        log_service log;
        log.capture = true;
        std::string reason;
        // open_file returns null with a reason where open would still hand out a store, so a
        // failure here cannot hide. Exit codes: 3 for the pipe, 2 for opening, 1 for the write or
        // an unexpected log line.
        const auto store = progress_store::open_file(dir.file(), log, reason);
        if (!store) std::_Exit(2);
        std::_Exit(store->set_int("k" + std::to_string(i), i) && log.captured.empty() ? 0 : 1);
      }
      children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    log_service log;
    const auto store = progress_store::open(dir.file(), log);
    for (int i = 0; i < processes; ++i) EXPECT_EQ(store->get_int("k" + std::to_string(i)), i);
    EXPECT_FALSE(fs::exists(with_suffix(dir.file(), ".damaged-1")));
  }
}

// Never 0 for the indices used, so a lost write, which reads as 0, cannot pass for a saved one.
int value_of(int index) { return index * 7 + 1; }

// Runs in a child until killed, reporting each index once its write has returned.
[[noreturn]] void write_until_killed(const fs::path& file, int report_fd) {
  log_service log;
  const auto store = progress_store::open(file, log);
  for (int i = 0;; ++i) {
    store->set_int("k" + std::to_string(i), value_of(i));
    // Reported after set_int has returned, so an index in the pipe stands for a finished write. An
    // int is well below the size up to which pipe writes are atomic, so the parent reads whole
    // values.
    if (write(report_fd, &i, sizeof i) != sizeof i) std::_Exit(1);
  }
}

// The last index the child reported; it is killed once it reports kill_after.
int last_reported_before_kill(const fs::path& file, int kill_after) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    write_until_killed(file, fds[1]);
  }
  // Keeps the read loop from waiting forever: with this end closed, the pipe ends when the child
  // dies.
  close(fds[1]);
  int last = -1;
  for (int index; read(fds[0], &index, sizeof index) == sizeof index;) {
    last = index;
    // The loop goes on reading what the child wrote before it died, so the result can be larger
    // than kill_after.
    if (index == kill_after) kill(child, SIGKILL);
  }
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return last;
}

TEST(progress_store_file, a_killed_writer_loses_no_committed_write) {
  // Kill points before and after the checkpoint a WAL that no scene load emptied gets.
  for (int kill_after : {100, 1500, 2500}) {
    SCOPED_TRACE(kill_after);
    const temp_dir dir;
    const int last = last_reported_before_kill(dir.file(), kill_after);
    ASSERT_GE(last, kill_after);
    EXPECT_EQ(integrity_of(dir.file()), "ok");

    log_service log;
    log.capture = true;
    const auto store = progress_store::open(dir.file(), log);
    EXPECT_TRUE(log.captured.empty());
    // Reported writes must all be there. One more may have been finished but not yet reported, so
    // later keys are left unchecked.
    for (int i = 0; i <= last; ++i) ASSERT_EQ(store->get_int("k" + std::to_string(i)), value_of(i));
  }
}

// fs::file_size throws if the WAL is gone, so call this while a store holds the file open.
std::uintmax_t wal_size(const fs::path& file) { return fs::file_size(with_suffix(file, "-wal")); }

// Sixteen keys are written over and over, so the WAL grows with the writes while the table stays
// small: write 199 goes to lv7mg.
std::string burst_key(int n) { return "lv" + std::to_string(n % 16) + "mg"; }

void write_burst(progress_store& store, int writes) {
  for (int n = 0; n < writes; ++n) ASSERT_TRUE(store.set_int(burst_key(n), n));
}

TEST(progress_store_file, checkpoints_between_bursts_of_writes_keep_the_wal_from_growing) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  constexpr int writes_per_scene = 200;
  // A new store's WAL starts empty; from the first checkpoint on, each starts over with the
  // checkpoint's own write, as every later scene's does.
  for (int scene = 0; scene < 2; ++scene) {
    write_burst(*store, writes_per_scene);
    store->checkpoint();
  }
  // The WAL's size after two scenes is the ceiling: five more scenes of the same length must fit
  // into the same space.
  const auto after_one = wal_size(dir.file());
  for (int scene = 0; scene < 5; ++scene) {
    write_burst(*store, writes_per_scene);
    store->checkpoint();
  }
  EXPECT_LE(wal_size(dir.file()), after_one);
  EXPECT_FALSE(store->failed());
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int(burst_key(writes_per_scene - 1)),
            writes_per_scene - 1);
}

TEST(progress_store_file, a_wal_a_reader_kept_large_is_emptied_at_the_next_checkpoint) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  store->set_int("money", 1);
  // Another process in the middle of a read holds the WAL's pages from being copied.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file().c_str(), &reader), SQLITE_OK);
  // BEGIN alone takes no snapshot; the SELECT starts the read, and the transaction then stays open
  // and pins that state of the database.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM progress", nullptr, nullptr, nullptr),
            SQLITE_OK);
  constexpr int more_than_a_large_wal = 1100;  // pages, about one per write
  write_burst(*store, more_than_a_large_wal);
  store->checkpoint();
  EXPECT_GT(wal_size(dir.file()), std::uintmax_t{more_than_a_large_wal} * 4096);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  // With the reader gone, this checkpoint can finish, and it must cut the file to 0 bytes, not
  // just start it over.
  store->checkpoint();
  EXPECT_EQ(wal_size(dir.file()), 0u);
  EXPECT_FALSE(store->failed());
  EXPECT_EQ(progress_store::open(dir.file(), log)->get_int(burst_key(more_than_a_large_wal - 1)),
            more_than_a_large_wal - 1);
}

// Sets an environment variable for a scope, or removes it for a null value, and puts the old state
// back, keeping apart a variable that was unset and one that was empty. It keeps the name's
// pointer, so pass a literal or a string that outlives it.
class environment_override {
 public:
  environment_override(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~environment_override() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(progress_store, default_data_dir_follows_xdg_then_home) {
  const struct {
    const char* data_home;
    const char* expected;
  } cases[] = {
      {"/data", "/data/airfight"},
      {nullptr, "/home/pilot/.local/share/airfight"},
      {"", "/home/pilot/.local/share/airfight"},
      {"relative/data", "/home/pilot/.local/share/airfight"},
  };
  const environment_override home("HOME", "/home/pilot");
  for (const auto& c : cases) {
    // Restored at the end of each pass, so a case does not see the previous one's value. An empty
    // or relative value counts like an unset one and falls back to HOME.
    const environment_override data_home("XDG_DATA_HOME", c.data_home);
    EXPECT_EQ(default_data_dir(), fs::path(c.expected)) << (c.data_home ? c.data_home : "unset");
  }
}

// The browser copies the file to its own storage whenever a write reaches it: once per write
// outside a transaction, once per commit, never for writes a transaction still holds back.
TEST(progress_store_file, tells_of_each_write_that_reached_the_file) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  int saved = 0;
  store->on_saved([&] { ++saved; });
  store->set_int("money", 100);
  EXPECT_EQ(saved, 1) << "a write of its own";
  {
    progress_store::transaction together(*store);
    write_first_win(*store);
    EXPECT_EQ(saved, 1) << "held back until the commit";
    EXPECT_TRUE(together.commit());
  }
  EXPECT_EQ(saved, 2) << "the commit, once for both writes";
  {
    progress_store::transaction dropped(*store);
    store->set_int("money", 7);
  }
  EXPECT_EQ(saved, 2) << "a transaction left uncommitted";
}

// A frame holds the store's reads: each key asks the file once, and what this store writes
// meanwhile reads back at once, whatever way it was written.
TEST(progress_store_file, held_reads_see_every_write_of_their_own_store) {
  const temp_dir dir;
  log_service log;
  const auto store = progress_store::open(dir.file(), log);
  store->set_int("money", 100);
  store->set_string("VersionNum", "Vivo");
  const progress_store::held_reads frame(*store);
  EXPECT_EQ(store->get_int("money"), 100);
  // Reading a key that is absent holds its absence too; the write of 3 below must replace that
  // held answer.
  EXPECT_EQ(store->get_int("mission"), 0);
  EXPECT_EQ(store->get_string("VersionNum"), "Vivo");
  store->set_int("money", 250);
  store->set_int("mission", 3);
  // Overwrites a text with a number, so the held text must go: the string read below finds the
  // other type.
  store->set_int("VersionNum", 9);
  EXPECT_EQ(store->get_int("money"), 250) << "a plain write";
  EXPECT_EQ(store->get_int("mission"), 3) << "a key absent when first read";
  EXPECT_EQ(store->get_string("VersionNum"), "") << "a key of the other type now";
  {
    progress_store::transaction together(*store);
    store->set_int("money", 650);
    EXPECT_EQ(store->get_int("money"), 650) << "a write the transaction holds back";
    EXPECT_TRUE(together.commit());
  }
  EXPECT_EQ(store->get_int("money"), 650) << "a committed write";
  {
    progress_store::transaction dropped(*store);
    store->set_int("money", 7);
  }
  EXPECT_EQ(store->get_int("money"), 650) << "a transaction left uncommitted";
}

// Another process's writes show once the frame lets the reads go, and a transaction opened
// meanwhile reads the file afresh under its lock: coins it adds to are the file's.
TEST(progress_store_file, held_reads_meet_other_processes_writes) {
  const temp_dir dir;
  log_service log;
  const auto game = progress_store::open(dir.file(), log);
  const auto command_line = progress_store::open(dir.file(), log);
  game->set_int("money", 100);
  {
    const progress_store::held_reads frame(*game);
    EXPECT_EQ(game->get_int("money"), 100);
    command_line->set_int("money", 300);
    {
      progress_store::transaction reward(*game);
      // The transaction reads the other store's 300, not the held 100, so 300 + 50 gives 350. With
      // the held value, a sum of 150 would overwrite the other store's coins.
      game->set_int("money", game->get_int("money") + 50);
      EXPECT_TRUE(reward.commit());
    }
    EXPECT_EQ(command_line->get_int("money"), 350);
    command_line->set_int("mission", 4);
  }
  EXPECT_EQ(game->get_int("mission"), 4);
  {
    const progress_store::held_reads outer(*game);
    {
      // Holds nest: the end of the inner one must not let go of the reads, which is why 4 still
      // shows after 5 is written.
      const progress_store::held_reads inner(*game);
      EXPECT_EQ(game->get_int("mission"), 4);
    }
    command_line->set_int("mission", 5);
    EXPECT_EQ(game->get_int("mission"), 4) << "the outer hold still holds";
  }
  EXPECT_EQ(game->get_int("mission"), 5);
}

}  // namespace
}  // namespace af
