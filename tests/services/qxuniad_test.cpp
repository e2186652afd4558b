// The cross-promotion advert against a real advert server on 127.0.0.1: the list request, the
// weighted choice, the picture, the show window and interval, the overlay and its failures.
#include "services/qxuniad.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/render/runtime_textures.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "platform/web/loopback_server.h"
#include "platform/web/test_pictures.h"
#include "platform/web/web_service.h"
#include "log_check.h"
#include "test_world.h"

namespace af {
namespace {

// Builds an entry with just the two fields the choice depends on; a non-zero only_first keeps it
// for the first show.
ad_info advert(float weight, int only_first = 0) {
  ad_info a;
  a.weight = weight;
  a.only_first = only_first;
  return a;
}

ad_all list_of(std::vector<ad_info> ads) {
  ad_all l;
  l.ad_info = std::move(ads);
  return l;
}

// Hands out scripted indices, in order.
struct scripted_draws {
  // Must hold at least as many values as the choice will draw, since fn() takes the front without
  // looking whether one is left.
  std::deque<int> next;
  int draws = 0;
  // The returned function ignores the upper bound it is given and refers to this object, which
  // therefore has to outlive it.
  std::function<int(int)> fn() {
    return [this](int) {
      ++draws;
      int v = next.front();
      next.pop_front();
      return v;
    };
  }
};

TEST(advert_choice, weights_1_1_2_with_r_one_half_choose_advert_1) {
  scripted_draws d;
  const ad_all l = list_of({advert(1), advert(1), advert(2)});
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, true, 0.5f, d.fn()), 1);
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, true, 0.25f, d.fn()), 0);
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, true, 0.51f, d.fn()), 2);
  // Shown candidates are passed over.
  EXPECT_EQ(qxuniad::weighted_choice(l, {99, 1}, true, 0.5f, d.fn()), 2);
  // While a candidate has weight, the choice rests on r alone and the draw function is not called.
  EXPECT_EQ(d.draws, 0);
}

// On the first show the sum is 5 + 1 + 1 = 7, and r 0.1 gives 0.7, inside advert 0's share of 5.
// On later shows advert 0 is left out.
TEST(advert_choice, only_first_adverts_are_chosen_by_weight_only_for_the_first_show) {
  scripted_draws d;
  const ad_all l = list_of({advert(5, 1), advert(1), advert(1)});
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, true, 0.1f, d.fn()), 0);
  // Later shows walk adverts 1 and 2 only: r 0.1 is within advert 1's half.
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, false, 0.1f, d.fn()), 1);
  EXPECT_EQ(qxuniad::weighted_choice(l, {99, 1}, false, 0.1f, d.fn()), 2);
  EXPECT_EQ(d.draws, 0);
}

TEST(advert_choice, with_no_weight_or_every_candidate_shown_the_draw_decides) {
  scripted_draws d;
  // The first value serves the list without weights, the second the later show whose weighted
  // advert is left out.
  d.next = {2, 1};
  EXPECT_EQ(
      qxuniad::weighted_choice(list_of({advert(0), advert(0), advert(0)}), {99}, true, 0, d.fn()),
      2);
  // Later show: the only weighted advert is only_first, so the sum is 0.
  EXPECT_EQ(qxuniad::weighted_choice(list_of({advert(3, 1), advert(0), advert(0)}), {99}, false,
                                     0.5f, d.fn()),
            1);
  // Both adverts have weight but both were shown, so the weighted walk finds nobody and the draw
  // may repeat one.
  d.next = {0};
  EXPECT_EQ(
      qxuniad::weighted_choice(list_of({advert(1), advert(1)}), {99, 0, 1}, true, 0.7f, d.fn()), 0);
  EXPECT_EQ(d.draws, 3);
}

// Adverts 0 and 2 are only_first, so on a later show a draw of either is rejected while redraws
// remain.
TEST(advert_choice, later_shows_draw_again_at_most_three_times_away_from_only_first) {
  const ad_all l = list_of({advert(0, 1), advert(0), advert(0, 1)});
  scripted_draws stops;
  // 0 and 2 are rejected and 1 is accepted, so three draws are used and the last value stays in
  // the script.
  stops.next = {0, 2, 1, 0};
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, false, 0.5f, stops.fn()), 1);
  EXPECT_EQ(stops.draws, 3);
  scripted_draws stands;
  // The first draw and three redraws all hit only_first adverts. The fourth value, 2, then stands,
  // and the 1 behind it is not reached.
  stands.next = {0, 2, 0, 2, 1};
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, false, 0.5f, stands.fn()), 2);
  EXPECT_EQ(stands.draws, 4);
  // The first show takes the first draw as it is.
  scripted_draws first;
  first.next = {0};
  EXPECT_EQ(qxuniad::weighted_choice(l, {99}, true, 0.5f, first.fn()), 0);
}

// PIC is a placeholder: the list handler swaps in the picture address of the running server, whose
// port is not known here.
constexpr const char* one_advert =
    R"({"time_space": 200, "ad_info": [{"id": "a", "url": "https://store.example/a",
        "pic": "PIC", "weight": 1}]})";

// The advert object of a menu scene and a server answering for it.
struct advert_test : ::testing::Test {
  // The advert's cache, shown list and last show time are static and outlive a scene, so each test
  // begins by forgetting them. The raw `ui` pointer is taken before ownership of the input system
  // moves into the world.
  advert_test() {
    qxuniad::forget_run();
    qxuniad::ad_server_setting.clear();
    auto input = std::make_unique<ui_input>();
    ui = input.get();
    t.w.add_system(std::move(input));
    server.server.Post("/qxuniad/qxuniad.php",
                       [this](const httplib::Request& q, httplib::Response& a) {
                         {
                           // Handlers run on the server's threads while the test body reads these
                           // fields. The lock ends before hold(), so a reply held back does not
                           // block a test that wants the mutex.
                           std::lock_guard lock(mutex);
                           form = q.params;
                           ++list_requests;
                         }
                         if (hold_list) server.hold();
                         std::string text = list_text;
                         const std::string pic = server.url("/pic");
                         // Searching on from the same position ends, because the inserted address
                         // has "/pic" in lower case and does not match again.
                         for (auto at = text.find("PIC"); at != std::string::npos;
                              at = text.find("PIC", at))
                           text.replace(at, 3, pic);
                         a.set_content(text, "application/json");
                       });
    server.server.Get("/pic", [this](const httplib::Request&, httplib::Response& a) {
      if (hold_picture) server.hold();
      a.set_content(picture, "image/png");
    });
  }
  // The server is declared first and so destroyed last, after the strings its handlers use. The
  // static state and textures are cleared so that the next test does not inherit them.
  ~advert_test() override {
    // A held handler reads the fixture's strings: end it before they go.
    server.stop();
    qxuniad::forget_run();
    runtime_textures::clear();
  }

  // Plays one entry into the menu scene. Call it after server.start(), because the address is
  // taken from the running server, and after any change to `timeouts`, because the web service is
  // created here. A second call keeps the existing service, and the static advert state carries
  // over as it does between scenes.
  qxuniad* scene_start() {
    if (!t.w.system<web_service>()) t.w.add_system(std::make_unique<web_service>(timeouts));
    scene_object* root = t.w.create_object("qxuniad");
    plane = t.w.create_object("ad_plane", root);
    plane->add_component<ui_image>()->rect = {0, 0, 1280, 720};
    scene_object* close = t.w.create_object("close_button", plane);
    close->add_component<ui_image>()->rect = {1180, 630, 80, 70};
    plane->set_active(false);
    auto* q = root->add_component<qxuniad>();
    q->ad_server = server.url("");
    q->ad_plane = plane;
    q->close_button = close;
    return q;
  }
  // Game time runs on in frames of 0.02 s, each a little apart in real time.
  void run(double seconds) {
    // The small margin keeps rounding in the summed frame times from adding an extra frame.
    const double until = t.w.time.precise_time() + seconds - 1e-6;
    while (t.w.time.precise_time() < until) {
      t.w.step(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Press and release are queued together; the frames after them let the input system deliver the
  // tap.
  void tap(vec2 at) {
    t.w.input.mouse_move(at);
    t.w.input.mouse_down();
    t.w.input.mouse_up();
    t.frames(2);
  }

  test::loopback_server server;
  test_world t;
  ui_input* ui = nullptr;
  // Short, so a reply held back fails quickly; tests that hold a picture wait longer.
  web_timeouts timeouts{1, 0.4};
  scene_object* plane = nullptr;
  // Guards form and list_requests, which the list handler writes on a server thread.
  std::mutex mutex;
  httplib::Params form;
  int list_requests = 0;
  // The reply texts are plain strings, so tests set them before server.start(), while no handler
  // can be reading them.
  std::string list_text = one_advert;
  std::string picture = test::png_picture(761, 4);
  // Atomic because the handlers read the flags on other threads.
  std::atomic<bool> hold_list{false};
  std::atomic<bool> hold_picture{false};
};

TEST_F(advert_test, posts_its_identity_and_shows_the_picture_over_the_menu) {
  server.start();
  qxuniad* q = scene_start();
  run(4);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(list_requests, 1);
    EXPECT_EQ(form.size(), 2u);
    EXPECT_EQ(form.find("game_id")->second, "p3lynx");
    EXPECT_EQ(form.find("platform")->second, "android");
  }
  ASSERT_TRUE(q->in_show) << ::testing::PrintToString(t.w.log.captured);
  EXPECT_TRUE(plane->active_self());
  // The menu's input is switched off while the advert covers it, so taps do not reach the buttons
  // underneath.
  EXPECT_FALSE(ui->enabled);
  EXPECT_EQ(q->cur_ad_id, 0);
  // The index of the shown advert is appended behind the 99 that the list starts with.
  EXPECT_EQ(*qxuniad::showed_ad_id, (std::vector<int>{99, 0}));
  EXPECT_EQ(qxuniad::ad_info_cache->ad_info[0].showed_time, 1);
  const std::string& texture = plane->get_component<ui_image>()->texture;
  ASSERT_NE(runtime_textures::find(texture), nullptr);
  EXPECT_EQ(runtime_textures::find(texture)->image->width, 761);
  EXPECT_NE(qxuniad::last_show_time, 0);
}

TEST_F(advert_test, a_tap_on_the_picture_opens_its_link_and_the_close_control_only_hides) {
  server.start();
  qxuniad* q = scene_start();
  run(4);
  ASSERT_TRUE(q->in_show);
  // Inside the close control, which spans x 1180 to 1260 and y 630 to 700. It also lies on the
  // picture, so this shows that the control wins over the link.
  tap({1220, 660});
  EXPECT_FALSE(q->in_show);
  EXPECT_FALSE(plane->active_self());
  EXPECT_TRUE(ui->enabled);
  EXPECT_FALSE(t.w.log.contains("open url"));
  // Puts the overlay back by hand, since a second real show would have to wait out time_space.
  q->in_show = true;
  plane->set_active(true);
  tap({300, 300});
  EXPECT_TRUE(t.w.log.contains("open url https://store.example/a"));
  EXPECT_FALSE(q->in_show);
}

// The width must be greater than 760.
TEST_F(advert_test, a_picture_760_pixels_wide_is_refused_and_761_shown) {
  picture = test::png_picture(760, 4);
  server.start();
  qxuniad* q = scene_start();
  // Runs past the six-second window, so the absence of a show is final and not just early.
  run(7);
  EXPECT_FALSE(q->in_show);
  EXPECT_FALSE(plane->active_self());
  // The slot exists but stays empty, so a refused picture is not kept for a later scene.
  EXPECT_EQ(qxuniad::tex_cache.at(0), nullptr);
}

TEST_F(advert_test, a_picture_arriving_after_six_seconds_waits_for_the_next_scene_start) {
  // The held picture must outlast the wait; with the short default the request would fail before
  // the release.
  timeouts.whole_seconds = 30;
  hold_picture = true;
  server.start();
  qxuniad* q = scene_start();
  // Just past the six-second window, so the picture arrives too late for this scene but is still
  // cached.
  run(6.2);
  server.release();
  run(2);
  EXPECT_FALSE(q->in_show);
  ASSERT_NE(qxuniad::tex_cache.at(0), nullptr);
  // The next scene start takes the cached picture, after time_space has passed.
  t.w.destroy(&q->object());
  run(200);
  qxuniad* next = scene_start();
  // Much shorter than a fresh download run, because list and picture are both cached; the request
  // count of 1 below confirms that the list was not fetched again.
  run(1.6);
  EXPECT_TRUE(t.w.log.contains("use cache tex!"));
  EXPECT_TRUE(next->in_show);
  EXPECT_EQ(list_requests, 1);
}

TEST_F(advert_test, a_picture_ready_inside_six_seconds_shows) {
  timeouts.whole_seconds = 30;
  hold_picture = true;
  server.start();
  qxuniad* q = scene_start();
  // Leaves 1.5 s of the window for the picture to arrive and be shown.
  run(4.5);
  server.release();
  run(2);
  EXPECT_TRUE(q->in_show);
}

// After a show at game time 10 with time_space 200, a scene started at 150 shows nothing and
// one started at 211 can show.
TEST_F(advert_test, time_space_keeps_shows_apart) {
  server.start();
  // List, picture and history are filled in by hand, so no request is needed and the game time of
  // the last show can be chosen freely.
  qxuniad::ad_info_cache = list_of({advert(1)});
  qxuniad::ad_info_cache->time_space = 200;
  // 761 is the smallest accepted width; the pixel data can stay empty.
  qxuniad::tex_cache = {std::make_shared<const image_data>(image_data{761, 1, {}})};
  qxuniad::showed_ad_id = std::vector<int>{99, 0};
  qxuniad::last_show_time = 10;
  // Steps of half a second pass the time quickly, without the real-time sleeps of run().
  t.step(150, 0.5);
  qxuniad* early = scene_start();
  // Even at the end of this run only about 147 of the 200 seconds have passed since the show at
  // 10.
  run(6.5);
  EXPECT_FALSE(early->showed);
  t.w.destroy(&early->object());
  // The early scene has already used some time, so only the remainder up to 211 is stepped; 211 -
  // 10 = 201 is more than 200.
  t.step(211 - t.w.time.precise_time(), 0.5);
  qxuniad* late = scene_start();
  run(1.6);
  EXPECT_TRUE(late->showed);
  EXPECT_EQ(list_requests, 0);
}

// A show needs more than time_space since the last one: exactly the gap is not enough.
struct gap_case {
  const char* name;
  float since_last_show;
  bool shows;
  friend void PrintTo(const gap_case& c, std::ostream* os) { *os << c.name; }
};

// Adds the gap as a parameter to the full fixture, so each case gets a fresh world and cleared
// static state.
struct advert_gap : advert_test, ::testing::WithParamInterface<gap_case> {};

TEST_P(advert_gap, a_show_waits_for_more_than_time_space) {
  qxuniad::ad_info_cache = list_of({advert(1)});
  qxuniad::ad_info_cache->time_space = 200;
  qxuniad::tex_cache = {std::make_shared<const image_data>(image_data{761, 1, {}})};
  qxuniad::showed_ad_id = std::vector<int>{99, 0};
  t.step(250, 0.5);
  qxuniad* q = scene_start();
  t.w.step(0.5);  // whole halves keep the times exact in single precision
  // Start time and last show are set relative to the current frame and the check is called
  // directly, so the gap is exact and does not depend on which frame would have run the check.
  q->start_time = t.w.time.time();
  qxuniad::last_show_time = t.w.time.time() - GetParam().since_last_show;
  q->check_show_ad();
  EXPECT_EQ(q->showed, GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(gaps, advert_gap,
                         ::testing::Values(gap_case{"exactly_time_space", 200, false},
                                           gap_case{"half_a_second_more", 200.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(advert_test, entries_with_a_negative_or_endless_weight_are_refused_and_the_rest_kept) {
  // 1e39 is valid JSON but beyond the largest float, about 3.4e38, so it turns into infinity. The
  // log names entries by their place in this reply, while the kept one moves to index 0 of the
  // cache.
  list_text = R"({"time_space": -5, "ad_info": [
      {"url": "https://a.example/negative", "pic": "PIC", "weight": -1},
      {"url": "https://a.example/endless", "pic": "PIC", "weight": 1e39},
      {"url": "https://a.example/kept", "pic": "PIC", "weight": 2}]})";
  server.start();
  qxuniad* q = scene_start();
  run(4);
  ASSERT_TRUE(qxuniad::ad_info_cache);
  ASSERT_EQ(qxuniad::ad_info_cache->ad_info.size(), 1u);
  EXPECT_EQ(qxuniad::ad_info_cache->ad_info[0].url, "https://a.example/kept");
  // A refused time_space falls back to 0 and the rest of the list stays usable.
  EXPECT_EQ(qxuniad::ad_info_cache->time_space, 0);
  EXPECT_TRUE(q->in_show);
  EXPECT_TRUE(t.w.log.contains("advert 0 refused: weight -1 is negative"));
  EXPECT_TRUE(t.w.log.contains("advert 1 refused: weight inf is not finite"));
  EXPECT_TRUE(t.w.log.contains("time_space -5 refused"));
}

TEST_F(advert_test, an_endless_time_space_is_refused) {
  // The entry has no url either, which does not keep it from being shown.
  list_text = R"({"time_space": 1e39, "ad_info": [{"pic": "PIC", "weight": 1}]})";
  server.start();
  qxuniad* q = scene_start();
  run(4);
  EXPECT_TRUE(q->in_show);
  EXPECT_EQ(qxuniad::ad_info_cache->time_space, 0);
  EXPECT_TRUE(t.w.log.contains("time_space inf refused"));
}

// A link that forges log lines and terminal codes, and runs to 100 KB.
TEST_F(advert_test, a_hostile_link_reaches_the_log_escaped_and_cut_short) {
  // The doubled backslashes leave JSON escapes in the reply, so the parser produces the real
  // escape, newline and U+009B characters. The log must spell them out, as in \x1b and \x0a.
  const std::string link = "https://a.example/\\u001b[2J\\nerror: forged line\\u009b" +
                           std::string(100'000, 'x');
  list_text = R"({"ad_info": [{"url": ")" + link + R"(", "pic": "PIC", "weight": 1}]})";
  server.start();
  qxuniad* q = scene_start();
  run(4);
  ASSERT_TRUE(q->in_show);
  // The advert itself shows; the link is only refused when the tap tries to open it.
  tap({300, 300});
  EXPECT_TRUE(t.w.log.contains("adverts: showing advert 0 https://a.example/\\x1b[2J\\x0aerror"));
  EXPECT_TRUE(t.w.log.contains("link refused"));
  // An empty result means that no captured line broke the check, which is given 1000 as its limit.
  EXPECT_EQ(test::unclean_log_line(t.w.log, 1000), "");
}

struct broken_server {
  const char* name;
  // "BIG" and "NESTED" are further keywords, for replies that the test builds itself because of
  // their size.
  const char* list;                   // the reply; "DOWN": no server; "SLOW": no reply in time
  // A plain function pointer, so the table can use lambdas without captures and a picture is built
  // only when its case runs.
  std::string (*picture)();           // when the list is fine
  const char* logged = "";            // part of the log's reason
};

void PrintTo(const broken_server& c, std::ostream* os) { *os << c.name; }

struct advert_failure : advert_test, ::testing::WithParamInterface<broken_server> {};

TEST_P(advert_failure, shows_nothing_and_asks_again_next_scene_start) {
  const broken_server& c = GetParam();
  const std::string list = c.list;
  if (list == "SLOW")
    hold_list = true;
  else if (list == "BIG")
    list_text = std::string(20 << 20, '{');
  else if (list == "NESTED")
    list_text = std::string(std::size_t{1} << 19, '[') + std::string(std::size_t{1} << 19, ']');
  else if (list != "DOWN")
    list_text = list;
  picture = c.picture();
  server.server.Post("/loop/qxuniad/qxuniad.php",
                     [](const httplib::Request&, httplib::Response& a) {
                       // Status 307 keeps the POST method, so every hop lands on this same handler
                       // again.
                       a.set_redirect("/loop/qxuniad/qxuniad.php", 307);
                     });
  server.start();
  qxuniad* q = scene_start();
  // Stopped only after scene_start() has taken the address, so the request goes to a port where
  // nothing answers. No frame has run yet, so the request has not been sent.
  if (list == "DOWN") server.stop();
  // Replaces the address before the first frame, so the list request goes to the redirecting path.
  if (std::string(c.name) == "redirect_loop") q->ad_server = server.url("/loop");
  run(7);
  EXPECT_FALSE(q->in_show);
  EXPECT_FALSE(q->showed);
  EXPECT_FALSE(plane->active_self());
  EXPECT_TRUE(ui->enabled);
  // No transfer may be left running after a failure.
  EXPECT_EQ(t.w.system<web_service>()->transfers(), 0u);
  // A failed attempt does not count as a show, so it does not start the time_space interval.
  EXPECT_EQ(qxuniad::last_show_time, 0);
  EXPECT_TRUE(t.w.log.contains(c.logged)) << ::testing::PrintToString(t.w.log.captured);
  // Lets a handler that is still held finish.
  server.release();
}

// Wider than 760 pixels, so in the cases with a bad list the picture cannot be the reason for the
// failure.
std::string good_picture() { return test::png_picture(800, 2); }

// The picture cases are all at least 800 pixels wide by their header, or no picture at all, so
// each meets its own check and not the width rule. For example 4096 * 4096 is 16,777,216 pixels,
// over the limit of 4,194,304, while 4096 on a side is not what gets logged.
INSTANTIATE_TEST_SUITE_P(
    loopback, advert_failure,
    ::testing::Values(
        broken_server{"server_down", "DOWN", good_picture, "list request failed"},
        broken_server{"slow_past_the_timeout", "SLOW", good_picture, "list request failed"},
        broken_server{"garbage", "<html>oops</html>", good_picture, "list does not parse"},
        broken_server{"empty_list", R"({"ad_info": [], "time_space": 5})", good_picture},
        broken_server{"weight_as_text", R"({"ad_info": [{"pic": "PIC", "weight": "1"}]})",
                      good_picture, "ad_info[0].weight"},
        broken_server{"body_of_20_mb", "BIG", good_picture, "longer than 1048576"},
        broken_server{"nested_brackets_of_1_mib", "NESTED", good_picture, "nested deeper than"},
        broken_server{"redirect_loop", one_advert, good_picture, "edirect"},
        broken_server{"picture_of_10000_pixels", one_advert,
                      [] { return test::png_header_only(10000, 10000); }, "on a side"},
        broken_server{"picture_of_4096_by_4096", one_advert,
                      [] { return test::png_picture(4096, 4096); }, "more than 4194304 pixels"},
        broken_server{"picture_of_16_bits", one_advert,
                      [] { return test::png_picture(800, 2, 16); }, "16 bits"},
        broken_server{"picture_radiance_hdr", one_advert, [] { return test::hdr_picture(800, 2); },
                      "not a PNG or JPEG"},
        broken_server{"picture_gif", one_advert, [] { return test::gif_picture(800, 2); },
                      "not a PNG or JPEG"},
        broken_server{"picture_not_a_picture", one_advert,
                      [] { return std::string("GIF89a broken"); }, "not a PNG or JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
