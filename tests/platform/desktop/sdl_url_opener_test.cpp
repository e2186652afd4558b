#include "platform/desktop/sdl_url_opener.h"

#include <gtest/gtest.h>

#include "test_world.h"

namespace af {
namespace {

// Only the refusals: an accepted address would open the browser of whoever runs the tests.
TEST(sdl_url_opener, what_the_checks_refuse_never_reaches_the_system) {
  test_world t;
  sdl_url_opener opener(t.w.log);
  t.w.urls = &opener;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://", "; xdg-open x",
                          "market://details?id=x"}) {
    EXPECT_FALSE(open_link(t.w, url, "")) << url;
  }
  for (const std::string& line : t.w.log.captured)
    EXPECT_EQ(line.find("open url"), std::string::npos) << line;
}

}  // namespace
}  // namespace af
