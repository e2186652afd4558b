// The desktop as its own host: Quit ends the game, the page buttons open their pages, a video
// request says that no video can be shown here; the demo host still pays for its videos.
#include "platform/host/desktop_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/content_loader.h"
#include "platform/host/url_opener.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"

namespace af {
namespace {

// Takes the browser's place and keeps each address in the order it was opened.
class recording_opener : public url_opener {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

// Three different addresses, so a button wired to the wrong page shows up.
const desktop_pages pages{"https://example.org/privacy", "https://example.org/help",
                          "https://example.org/games"};

struct desktop_host_test : ::testing::Test {
  desktop_host_test() { t.w.urls = &opener; }
  // Null when no object of that name is in the world or it has no label; the tests read null as no
  // notice on screen.
  const ui_label* notice() const {
    const scene_object* o = t.w.find(desktop_host::notice_name);
    return o ? o->get_component_in_children<ui_label>() : nullptr;
  }
  test_world t;
  recording_opener opener;
};

struct page_case {
  const char* name;
  std::string_view method;
  std::string page;
  friend void PrintTo(const page_case& c, std::ostream* os) { *os << c.name; }
};

class desktop_host_pages : public desktop_host_test,
                           public ::testing::WithParamInterface<page_case> {};

// The world's opener is the recording one, so the list shows what the host opened: exactly one
// address, the one set for this method. An empty argument list appears in the log as ().
TEST_P(desktop_host_pages, a_page_button_opens_its_configured_page) {
  desktop_host host(t.w, pages);
  host.call(GetParam().method, {});
  EXPECT_EQ(opener.opened, std::vector<std::string>{GetParam().page});
  EXPECT_FALSE(host.exit_requested());
  EXPECT_TRUE(t.w.log.contains("host " + std::string(GetParam().method) + "()"));
}

INSTANTIATE_TEST_SUITE_P(
    buttons, desktop_host_pages,
    ::testing::Values(page_case{"privacy", desktop_host::privacy_method, pages.privacy},
                      page_case{"support", desktop_host::support_method, pages.support},
                      page_case{"more_games", desktop_host::more_games_method, pages.more_games}),
    [](const auto& info) { return std::string(info.param.name); });

// An unrelated call leaves the flag down. The exit method raises exit_requested() and the test
// runs on after it, so stopping the game is left to whoever reads the flag.
TEST_F(desktop_host_test, quit_ends_the_game_and_other_calls_do_not) {
  desktop_host host(t.w, pages);
  host.call("ChaPing", {});
  EXPECT_FALSE(host.exit_requested());
  host.call(desktop_host::exit_method, {});
  EXPECT_TRUE(host.exit_requested());
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(desktop_host_test, a_video_request_says_for_a_while_that_no_video_can_be_shown) {
  desktop_host host(t.w, pages);
  host.call(desktop_host::video_method, {"1"});
  host.call(desktop_host::video_method, {"1"});
  t.frames(1);
  ASSERT_NE(notice(), nullptr);
  EXPECT_EQ(notice()->text, desktop_host::no_video_notice);
  int notices = 0;
  // Objects already marked destroyed are left out, since a replaced notice may still be among the
  // roots.
  for (const scene_object* o : t.w.roots())
    if (!o->destroyed() && o->name() == desktop_host::notice_name) ++notices;
  EXPECT_EQ(notices, 1) << "a second request replaces the first notice";
  // A tenth of a second past the notice's time, so rounding in the frame steps cannot leave it
  // standing.
  t.step(desktop_host::notice_seconds + 0.1);
  EXPECT_EQ(notice(), nullptr);
}

TEST_F(desktop_host_test, the_demo_host_pays_for_videos_and_is_a_desktop_for_the_rest) {
  demo_host host(t.w, pages);
  attach_android_host(t.w, host);
  t.w.create_object(std::string(demo_host::receiver));
  host.call(desktop_host::video_method, {"1"});
  t.frames(1);
  // This is the difference from desktop_host: the same video call leaves no notice. The privacy
  // and exit calls below then behave as in the tests above.
  EXPECT_EQ(notice(), nullptr);
  host.call(desktop_host::privacy_method, {});
  EXPECT_EQ(opener.opened, std::vector<std::string>{pages.privacy});
  host.call(desktop_host::exit_method, {});
  EXPECT_TRUE(host.exit_requested());
}

struct bad_pages_case {
  const char* name;
  const char* json;
  const char* named;  // what the error names
  friend void PrintTo(const bad_pages_case& c, std::ostream* os) { *os << c.name; }
};

class desktop_pages_bad : public ::testing::TestWithParam<bad_pages_case> {};

// Parsing has to throw content_error with the expected words in its message; another exception
// type is not caught here and fails the test.
TEST_P(desktop_pages_bad, are_refused_naming_what_is_wrong) {
  try {
    desktop_pages::parse(GetParam().json, "desktop.json");
    FAIL() << "accepted";
  } catch (const content_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().named), std::string::npos) << e.what();
  }
}

// Each text breaks one rule: syntax, outer shape, a missing page, an address that is not a web
// link, a value that is not a string. For the wrong address the message must give both the key and
// the value.
INSTANTIATE_TEST_SUITE_P(
    files, desktop_pages_bad,
    ::testing::Values(
        bad_pages_case{"not_json", "{", "not JSON"},
        bad_pages_case{"a_list", "[]", "expected one object"},
        bad_pages_case{"missing_support",
                       R"({"privacy": "https://a.org/p", "more_games": "https://a.org/g"})",
                       "support"},
        bad_pages_case{"not_a_web_address",
                       R"({"privacy": "file:///etc/passwd", "support": "https://a.org/s",
                           "more_games": "https://a.org/g"})",
                       "privacy: 'file:///etc/passwd'"},
        bad_pages_case{"a_number",
                       R"({"privacy": "https://a.org/p", "support": 7, "more_games": "https://a.org/g"})",
                       "support"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the content directory named by the build. With an empty store scheme a store link would
// not pass, just web addresses.
TEST(desktop_pages, the_content_gives_every_page) {
  const desktop_pages p = desktop_pages::load(AIRFIGHT_CONTENT_DIR);
  for (const std::string& url : {p.privacy, p.support, p.more_games})
    EXPECT_TRUE(is_openable_url(url, "")) << url;
}

}  // namespace
}  // namespace af
