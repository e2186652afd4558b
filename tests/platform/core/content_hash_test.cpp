/*
 * Exercises two fingerprints of a content folder. The hash depends on the names and bytes of the
 * JSON files and is compared with a recorded value. The stamp follows the file system's record of
 * the files, not just their text, and exists only once their times lie far enough in the past. The
 * fixture writes a small folder for each test, the tests edit it, and the fingerprints before and
 * after are compared. Stamp tests pass in a later clock reading instead of sleeping until the
 * files settle.
 */
#include "platform/core/content_hash.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/run_binary.h"

namespace af {
namespace {

class content_hash_folder : public ::testing::Test {
 protected:
  // The folder is named after the test; for a parameterised one name() includes the case, as in
  // gives_a_new_stamp/renamed.
  void SetUp() override {
    dir_ = e2e::fresh_dir(std::string("hash-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    write("a.json", "{}");
    write("sub/b.json", "{\"objects\": [1, 2, 3]}\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories((dir_ / file).parent_path());
    // Binary mode keeps the bytes as given, which the recorded hash needs. The temporary stream
    // closes at the end of the statement, so the file is complete before a test looks at it.
    std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::path dir_;
};

// Recordings carry the hash: it stays what earlier builds wrote for the same files (FNV-1a over
// each relative path and each file's bytes, every piece after its length).
TEST_F(content_hash_folder, is_the_recorded_value_for_the_same_files) {
  EXPECT_EQ(content_hash(dir_), "f9a125041e07e2a5");
}

TEST_F(content_hash_folder, changes_with_any_byte_name_or_boundary_of_the_json_files_only) {
  const std::string original = content_hash(dir_);
  write("notes.txt", "not read by the game");
  EXPECT_EQ(content_hash(dir_), original) << "a file beside the content";
  write("sub/b.json", "{\"objects\": [1, 2, 4]}\n");
  EXPECT_NE(content_hash(dir_), original) << "one byte";
  write("sub/b.json", "{\"objects\": [1, 2, 3]}\n");
  // The old bytes give the old hash again, although the file has been written twice since.
  EXPECT_EQ(content_hash(dir_), original);
  std::filesystem::rename(dir_ / "sub/b.json", dir_ / "sub/c.json");
  EXPECT_NE(content_hash(dir_), original) << "a renamed file";
  std::filesystem::rename(dir_ / "sub/c.json", dir_ / "sub/b.json");
  // Joined end to end, the bytes of the two files stay the same: the opening brace only moves from
  // b.json to the end of a.json.
  write("a.json", "{}{");
  write("sub/b.json", "\"objects\": [1, 2, 3]}\n");
  EXPECT_NE(content_hash(dir_), original) << "a byte moved from one file to the next";
}

// Far enough on that every file of the fixture has settled.
std::chrono::system_clock::time_point settled_now() {
  return std::chrono::system_clock::now() + content_stamp_settle + std::chrono::seconds(1);
}

// Past one tick of the file system's clock (milliseconds where the tests run), so a write after
// it gives a file times of its own.
void next_clock_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

TEST_F(content_hash_folder, has_no_stamp_while_a_file_is_fresh_from_a_write) {
  EXPECT_EQ(content_stamp(dir_, std::chrono::system_clock::now()), std::nullopt);
  EXPECT_EQ(content_stamp(dir_, std::chrono::system_clock::now() - std::chrono::hours(1)),
            std::nullopt)
      << "file times later than the clock";
  const auto stamp = content_stamp(dir_, settled_now());
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size(), 16u);
  // The two clock readings differ, so the time passed in may decide whether there is a stamp but
  // not what it is.
  EXPECT_EQ(content_stamp(dir_, settled_now()), stamp) << "nothing changed";
}

// Each way a file can change under the same name gives the folder a new stamp.
struct edit_case {
  const char* name;
  std::function<void(const std::filesystem::path& dir)> edit;
};
void PrintTo(const edit_case& c, std::ostream* os) { *os << c.name; }

class content_stamp_edit : public content_hash_folder,
                           public ::testing::WithParamInterface<edit_case> {};

TEST_P(content_stamp_edit, gives_a_new_stamp) {
  const auto before = content_stamp(dir_, settled_now());
  ASSERT_TRUE(before);
  // Without the wait the edit could fall in the same tick as the fixture's writes and leave the
  // file times equal.
  next_clock_tick();
  GetParam().edit(dir_);
  const auto after = content_stamp(dir_, settled_now());
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

INSTANTIATE_TEST_SUITE_P(
    edits, content_stamp_edit,
    ::testing::Values(edit_case{"same_size_rewrite",
                                [](const auto& dir) {
                                  // The length is unchanged, so the new stamp cannot come from the
                                  // size.
                                  write_file(dir / "sub/b.json", "{\"objects\": [1, 2, 4]}\n");
                                }},
                      edit_case{"times_set_back_after_a_rewrite",
                                [](const auto& dir) {
                                  struct stat st {};
                                  ::stat((dir / "sub/b.json").c_str(), &st);
                                  write_file(dir / "sub/b.json", "{\"objects\": [1, 2, 4]}\n");
                                  // Access and modification times can be put back this way, but
                                  // the status change time cannot: the system moves it on, which
                                  // leaves it as the trace of the rewrite among the file's times.
                                  const timespec times[2] = {st.st_atim, st.st_mtim};
                                  ::utimensat(AT_FDCWD, (dir / "sub/b.json").c_str(), times, 0);
                                }},
                      edit_case{"put_in_place_by_a_rename",
                                [](const auto& dir) {
                                  // Same name, text and length as before, yet a different file
                                  // with an inode and times of its own.
                                  write_file(dir / "new.tmp", "{\"objects\": [1, 2, 3]}\n");
                                  std::filesystem::rename(dir / "new.tmp", dir / "sub/b.json");
                                }},
                      edit_case{"renamed",
                                [](const auto& dir) {
                                  std::filesystem::rename(dir / "sub/b.json", dir / "sub/c.json");
                                }},
                      edit_case{"a_file_added",
                                [](const auto& dir) { write_file(dir / "c.json", "{}"); }},
                      edit_case{"a_file_removed",
                                [](const auto& dir) { std::filesystem::remove(dir / "a.json"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(content_hash_folder, stamp_ignores_files_beside_the_json) {
  const auto before = content_stamp(dir_, settled_now());
  next_clock_tick();
  // Adding an entry changes the folder's own modification time, so this also shows that the
  // folder's time does not count.
  write("notes.txt", "not read by the game");
  EXPECT_EQ(content_stamp(dir_, settled_now()), before);
}

}  // namespace
}  // namespace af
