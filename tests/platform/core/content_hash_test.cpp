#include "platform/core/content_hash.h"

#include <gtest/gtest.h>

#include <fstream>

#include "e2e/run_binary.h"

namespace af {
namespace {

class content_hash_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::fresh_dir(std::string("hash-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    write("a.json", "{}");
    write("sub/b.json", "{\"objects\": [1, 2, 3]}\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories((dir_ / file).parent_path());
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
  EXPECT_EQ(content_hash(dir_), original);
  std::filesystem::rename(dir_ / "sub/b.json", dir_ / "sub/c.json");
  EXPECT_NE(content_hash(dir_), original) << "a renamed file";
  std::filesystem::rename(dir_ / "sub/c.json", dir_ / "sub/b.json");
  write("a.json", "{}{");
  write("sub/b.json", "\"objects\": [1, 2, 3]}\n");
  EXPECT_NE(content_hash(dir_), original) << "a byte moved from one file to the next";
}

}  // namespace
}  // namespace af
