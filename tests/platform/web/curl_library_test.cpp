// libcurl opened by name: what the game says when the library is missing or is not libcurl.
#include "platform/web/curl_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace af {
namespace {

// One row of the table: the file names to try and the pieces of text the error must contain. The
// last row names a library that does open, so its failure comes from the missing functions, not
// from the file.
struct open_case {
  const char* name;
  std::vector<const char*> files;
  std::vector<const char*> said;  // each part of the error
};

// GoogleTest calls this to show a failing case by its name.
void PrintTo(const open_case& c, std::ostream* os) { *os << c.name; }

struct curl_library_open : ::testing::TestWithParam<open_case> {};

TEST_P(curl_library_open, names_every_file_tried_and_why_it_failed) {
  const open_case& c = GetParam();
  std::string error;
  // Only the error text is checked, and the pieces may stand anywhere in it.
  curl_library::load(c.files, error);
  for (const char* part : c.said) EXPECT_NE(error.find(part), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    by_name, curl_library_open,
    ::testing::Values(
        open_case{"missing_file",
                  {"libairfight-no-such-curl.so.4"},
                  {"libairfight-no-such-curl.so.4", "cannot open shared object file"}},
        open_case{"two_missing_files",
                  {"libairfight-no-curl.so.4", "libairfight-no-curl-either.so.4"},
                  {"libcurl cannot be opened: libairfight-no-curl.so.4: cannot open shared "
                   "object file",
                   "; libairfight-no-curl-either.so.4: cannot open shared object file"}},
        open_case{"a_library_that_is_not_libcurl",
                  {"libz.so.1"},
                  {"libz.so.1 lacks curl_global_init", "curl_easy_strerror"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(curl_library_found, opens_with_no_error) {
  // The text starts non-empty, so a successful load has to clear it. The test needs libcurl.so.4
  // on the machine.
  std::string error = "stale";
  curl_library::load({"libcurl.so.4"}, error);
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace af
