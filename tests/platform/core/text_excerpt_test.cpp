#include "platform/core/text_excerpt.h"

#include <gtest/gtest.h>

namespace af {
namespace {

TEST(text_excerpt, quotes_printable_text_escapes_the_rest_and_cuts_at_the_limit) {
  const std::string long_link = "https://a.example/" + std::string(100'000, 'x');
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
      // Text from servers and stored values that would forge lines or drive the terminal.
      {"ok\r\nerror: forged", 40, "ok\\x0d\\x0aerror: forged"},
      {"\x1b[2J\x1b]0;title\x07", 40, "\\x1b[2J\\x1b]0;title\\x07"},
      {"\xc2\x9b" "31m", 40, "\\xc2\\x9b31m"},  // the one-byte CSI, UTF-8 encoded
      {"del\x7f", 40, "del\\x7f"},
      {long_link, 12, "https://a.ex..."},
  };
  for (const row& r : rows) EXPECT_EQ(text_excerpt(r.text, r.max), r.shown) << r.shown;
}

}  // namespace
}  // namespace af
