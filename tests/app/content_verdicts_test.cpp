/*
 * Checks a list on disk of content folders that have passed, keyed by build id and folder hash.
 * Each call of open makes a new content_verdicts, so a pass recorded through one object has to
 * reach the next through the file. The fixture supplies a directory per test and a capturing log,
 * which lets tests compare both the bytes written and the notes given. The damaged_verdicts table
 * reuses it: a bad file is written first, then one note, no known pass and a new file are
 * expected.
 */
#include "content_verdicts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "e2e/run_binary.h"
#include "platform/core/log_service.h"

namespace af {
namespace {

using ::testing::HasSubstr;

constexpr const char* build_a = "747a3bd07bc37b6b86b73f03a5cf9f2ac06bc8dc";
constexpr const char* build_b = "0123456789abcdef0123456789abcdef01234567";
constexpr const char* folder_1 = "14650fb0739d0383";
constexpr const char* folder_2 = "00000000000000ff";

class content_verdicts_file : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the directories apart. For a table test it ends in a slash and the row's
    // name, so rows differ as well.
    dir_ = e2e::fresh_dir(std::string("verdicts-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    log_.capture = true;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // SetUp does not make the "cache" folder: record_pass has to create it, while write makes it for
  // itself.
  std::filesystem::path file() const { return dir_ / "cache" / content_verdicts::file_name; }
  content_verdicts open(const std::string& build) { return content_verdicts(file(), build, log_); }
  // Binary mode keeps the line ends exact. A missing file reads as an empty string.
  std::string text() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }

  std::filesystem::path dir_;
  log_service log_;
};

// The last check shows that starting without a file is no fault worth a note.
TEST_F(content_verdicts_file, a_pass_is_known_to_the_same_build_for_the_same_folder_only) {
  open(build_a).record_pass(folder_1);
  EXPECT_TRUE(open(build_a).passed(folder_1));
  EXPECT_FALSE(open(build_a).passed(folder_2)) << "another folder (or an edited one)";
  EXPECT_FALSE(open(build_b).passed(folder_1)) << "a rebuild may read fields differently";
  EXPECT_EQ(text(), std::string("airfight checked content 1\n") + build_a + " " + folder_1 + "\n");
  EXPECT_TRUE(log_.captured.empty());
}

TEST_F(content_verdicts_file, passes_of_other_builds_are_kept_beside_this_one) {
  open(build_a).record_pass(folder_1);
  open(build_b).record_pass(folder_1);
  EXPECT_TRUE(open(build_a).passed(folder_1));
  EXPECT_TRUE(open(build_b).passed(folder_1));
}

TEST_F(content_verdicts_file, only_the_newest_passes_are_kept) {
  auto hash = [](std::size_t i) {
    // 16 hex digits and the closing zero byte.
    char h[17];
    std::snprintf(h, sizeof h, "%016zx", i);
    return std::string(h);
  };
  // The bound is inclusive, so max_passes + 1 hashes go in, one more than fit: hash(0) must drop
  // out, and 1 to max_passes must stay.
  for (std::size_t i = 0; i <= content_verdicts::max_passes; ++i)
    open(build_a).record_pass(hash(i));
  EXPECT_FALSE(open(build_a).passed(hash(0))) << "the oldest made room";
  for (std::size_t i = 1; i <= content_verdicts::max_passes; ++i)
    EXPECT_TRUE(open(build_a).passed(hash(i))) << i;
}

// One object serves both calls, so this also shows that the pass is not remembered in memory.
TEST_F(content_verdicts_file, without_a_build_id_nothing_is_known_or_written) {
  content_verdicts none = open("");
  none.record_pass(folder_1);
  EXPECT_FALSE(none.passed(folder_1));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(content_verdicts_file, a_folder_that_cannot_be_made_costs_a_log_line_and_nothing_else) {
  // A regular file named "blocked" cannot have children, so creating the list's parent folder
  // fails. The temporary stream closes at the end of the statement.
  std::ofstream(dir_ / "blocked") << "a file where the folder would be";
  content_verdicts blocked(dir_ / "blocked" / content_verdicts::file_name, build_a, log_);
  blocked.record_pass(folder_1);
  EXPECT_TRUE(log_.contains("cannot be written"));
  EXPECT_FALSE(content_verdicts(dir_ / "blocked" / content_verdicts::file_name, build_a, log_)
                   .passed(folder_1));
}

// A damaged list: a note naming the file and what is wrong, no pass trusted (not even the sound
// lines), and the next pass writes a sound file again.
struct damaged_case {
  const char* name;
  std::string text;
  std::string problem;
};
void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }

const std::string sound_line = std::string(build_a) + " " + folder_1 + "\n";

class damaged_verdicts : public content_verdicts_file,
                         public ::testing::WithParamInterface<damaged_case> {};

// The note is counted before record_pass runs, so it comes from opening or asking. In the final
// text folder_1 is gone even where its line was sound.
TEST_P(damaged_verdicts, are_ignored_with_a_note_and_written_anew) {
  write(GetParam().text);
  content_verdicts v = open(build_a);
  EXPECT_FALSE(v.passed(folder_1));
  ASSERT_EQ(log_.captured.size(), 1u);
  EXPECT_THAT(log_.captured[0], HasSubstr(file().string() + ": " + GetParam().problem));
  EXPECT_THAT(log_.captured[0], HasSubstr("ignored and the content checked again"));
  v.record_pass(folder_2);
  EXPECT_EQ(text(), std::string("airfight checked content 1\n") + build_a + " " + folder_2 + "\n");
}

// Sizes matter in three rows. "cut_off" keeps 30 of the build id's 40 digits and no line end.
// "binary_bytes" passes its length, 27 header bytes plus 3, to the string constructor. "too_big"
// adds 128 KiB, twice the limit.
INSTANTIATE_TEST_SUITE_P(
    files, damaged_verdicts,
    ::testing::Values(
        damaged_case{"empty", "", "is empty"},
        damaged_case{"another_header", "airfight checked content 2\n" + sound_line,
                     "does not start with \"airfight checked content 1\""},
        damaged_case{"cut_off", "airfight checked content 1\n" + sound_line.substr(0, 30),
                     "line 2 is cut off"},
        damaged_case{"short_hash", "airfight checked content 1\n" + sound_line + "abcd abc\n",
                     "line 3 (\"abcd abc\") is not a build id and a content stamp"},
        damaged_case{"upper_case_hex",
                     "airfight checked content 1\nABCD " + std::string(folder_1) + "\n",
                     "line 2 (\"ABCD 14650fb0739d0383\") is not a build id"},
        damaged_case{"no_build", "airfight checked content 1\n " + std::string(folder_1) + "\n",
                     "line 2 (\" 14650fb0739d0383\") is not a build id"},
        damaged_case{"blank_line", "airfight checked content 1\n\n" + sound_line,
                     "line 2 (\"\") is not a build id"},
        damaged_case{"binary_bytes", std::string("airfight checked content 1\n\x01\xff\n", 30),
                     "line 2 (\"\\x01\\xff\") is not a build id"},
        damaged_case{"too_big", "airfight checked content 1\n" + std::string(1 << 17, 'a'),
                     "larger than 64 KiB, too big for a list of checked content"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(content_verdicts_file, a_directory_in_its_place_is_noted) {
  std::filesystem::create_directories(file());
  EXPECT_FALSE(open(build_a).passed(folder_1));
  EXPECT_TRUE(log_.contains("is a directory, not a list of checked content"));
}

}  // namespace
}  // namespace af
