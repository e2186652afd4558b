#include "platform/core/text_excerpt.h"

#include <gtest/gtest.h>

namespace af {
namespace {

TEST(text_excerpt, quotes_printable_text_escapes_the_rest_and_cuts_at_the_limit) {
  struct row {
    std::string_view text;
    std::size_t max;
    const char* shown;
  };
  const row rows[] = {
      {"start_button", 40, "start_button"},
      {"abcdefgh", 5, "abcde..."},
      {std::string_view("a\0b\n", 4), 40, "a\\x00b\\x0a"},
      {"C:\\dir", 40, "C:\\x5cdir"},
      {"\xd8\xd8\xd8", 10, "\\xd8\\xd8..."},  // an escape is never cut in half
      {"", 40, ""},
  };
  for (const row& r : rows) EXPECT_EQ(text_excerpt(r.text, r.max), r.shown) << r.shown;
}

}  // namespace
}  // namespace af
