/*
 * Checks which links may be opened and what happens to the rest. The table asks is_openable_url
 * directly; the other tests go through open_link, which hands an accepted link to the world's
 * opener and logs a refused one. Each of them puts its own opener in t.w.urls, so no browser
 * starts.
 */
#include "platform/host/url_opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_world.h"

namespace af {
namespace {

struct url_case {
  const char* url;
  bool openable;
};

TEST(url_opener, only_web_addresses_with_a_host_and_the_store_scheme_are_openable) {
  // The scheme matches in either case. The host is what remains without user and port, so user@:80
  // has none while [::1]:8080 does; a space or a line break refuses the whole address.
  const url_case cases[] = {
      {"https://play.google.com/store/apps/details?id=com.airfight.game", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG/x", true},
      {"market://details?id=com.airfight.game", true},
      {"MARKET://details?id=x", true},
      {"http://user:pw@example.org:8080/x", true},
      {"http://[::1]:8080/", true},
      {"https://", false},
      {"http://:80/", false},
      {"http://@/", false},
      {"http://user@:80/x", false},
      {"http://[]:80/", false},
      {"https:///path", false},
      {"http:example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"market:", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"; rm -rf ~", false},
      {"", false},
      {"example.org", false},
  };
  for (const url_case& c : cases) EXPECT_EQ(is_openable_url(c.url, "market"), c.openable) << c.url;
  EXPECT_FALSE(is_openable_url("market://details?id=x", "")) << "no store scheme configured";
  // The tail alone is as long as the limit, so the address is too long whatever the limit is.
  EXPECT_FALSE(is_openable_url("https://example.org/" + std::string(max_url_length, 'a'), ""));
}

class recording_opener : public url_opener {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

TEST(url_opener, a_refused_link_is_logged_and_never_reaches_the_opener) {
  test_world t;
  recording_opener opener;
  t.w.urls = &opener;
  EXPECT_TRUE(open_link(t.w, "https://example.org/page", "market"));
  EXPECT_FALSE(open_link(t.w, "file:///etc/passwd", "market"));
  // The list holds the first link alone; the refused one shows up in the log, quoted.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/page"});
  EXPECT_TRUE(t.w.log.contains("link refused, not a web or store address: 'file:///etc/passwd'"));
}

TEST(url_opener, headless_a_link_is_only_logged) {
  test_world t;
  logging_url_opener logging(t.w.log);
  t.w.urls = &logging;
  open_link(t.w, "https://example.org/page", "");
  EXPECT_TRUE(t.w.log.contains("open url https://example.org/page"));
}

}  // namespace
}  // namespace af
