/*
 * An aircraft's tuning numbers are turned into a web form, which is posted once after two seconds
 * of game time, and whatever comes back is written to the log. The form tests compare the fields
 * directly, with no web service in the world. The posting tests run a loopback server, point the
 * component at it and step frames until the expected line is logged. The log is the only place
 * where success, an error status and a failed connection show, so those tests wait on it.
 */
#include "battle/flow/plane_net_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../platform/web/loopback_server.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "log_check.h"
#include "test_world.h"

namespace af {
namespace {

using field_list = std::vector<std::pair<std::string, std::string>>;

// Plain pairs of strings can be compared as whole lists, and the test library can print them when
// they differ.
field_list pairs(const std::vector<web_field>& fields) {
  field_list out;
  for (const web_field& f : fields) out.emplace_back(f.name, f.value);
  return out;
}

class plane_net_data_test : public ::testing::Test {
 protected:
  // Several numbers are chosen for how they turn into text: 350.7 must become 350, and -12.7 must
  // become -12, which tells cutting towards zero from rounding down to -13. 3.333333333 must come
  // out as 3.333333. The extra guns' numbers are set even when the gun itself is not created, so a
  // zero in the form can only come from the gun's absence.
  plane_net_data* make(bool shotgun, bool sniper, bool with_web = true) {
    if (with_web) t.w.add_system(std::make_unique<web_service>(web_timeouts{2, 2}));
    scene_object* o = t.w.create_object("plane_7");
    auto* flight = o->add_component<plane_sys>();
    if (shotgun) flight->shootgun_sys = t.w.create_object("sg", o)->add_component<shootgun_sys>();
    if (sniper) flight->sniper_sys = t.w.create_object("sn", o)->add_component<sniper_sys>();
    auto* d = o->add_component<plane_net_data>();
    // A placeholder. Tests that expect an answer replace it after this call returns and before any
    // frame runs, well ahead of the post.
    d->update_url = "http://127.0.0.1:9/tune";
    d->max_hp = 120;
    d->machinegun = 2;
    d->shootgun = 1;
    d->sniper = -1;
    d->plane_speed = 24.5f;
    d->plane_rot = 100;
    d->max_upangle = 0.35f;
    d->plane_enegy_max = 5;
    d->plane_enegy_speed = 1.25f;
    d->machinegun_damage = 4;
    d->machinegun_coolspeed = 0.1f;
    d->machinegun_overheat_max = 3.333333333f;
    d->machinegun_dis = 350.7f;
    d->shootgun_damage = 9;
    d->shootgun_dis = 80.9f;
    d->shootgun_reload_max = 1.5f;
    d->sniper_damage = 60;
    d->sniper_dis = -12.7f;
    d->sniper_reload_max = 2.75f;
    d->plane_price = 3500;
    d->plane_type = 3;
    d->plane_unlock = 0;
    return d;
  }
  // Frames run on, a little apart in real time, until the log has the line.
  bool run_until_logged(const std::string& line) {
    // Game time alone would not do: the request travels in real time, so each frame is followed by
    // a real pause. The limit of 3000 frames is 60 seconds of game time and at least 3 real
    // seconds, after which the caller gets false instead of hanging.
    for (int i = 0; i < max_frames && !t.w.log.contains(line); ++i) {
      t.w.step(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return t.w.log.contains(line);
  }
  static constexpr int max_frames = 3000;

  // Members are destroyed in reverse order, so the world and its web service go before the server
  // they talk to. Swapping these two lines would reverse that.
  test::loopback_server server;
  test_world t;
};

// These 14 fields, six for the extra guns and the three of the tail make up the 23. The shootgun
// and sniper entries here are sent as set, whether or not those guns exist.
const field_list common_head = {{"name", "plane_7"},
                                {"max_hp", "120"},
                                {"machinegun", "2"},
                                {"shootgun", "1"},
                                {"sniper", "-1"},
                                {"plane_speed", "24.5"},
                                {"plane_rot", "100"},
                                {"max_upangle", "0.35"},
                                {"plane_enegy_max", "5"},
                                {"plane_enegy_speed", "1.25"},
                                {"machinegun_damage", "4"},
                                {"machinegun_coolspeed", "0.1"},
                                {"machinegun_overheat_max", "3.333333"},
                                {"machinegun_dis", "350"}};
const field_list common_tail = {
    {"plane_price", "3500"}, {"plane_type", "3"}, {"plane_unlock", "0"}};

// Distances are sent as whole numbers, 80.9 as 80 and -12.7 as -12, while reload times keep their
// fractions.
const field_list both_guns = {{"shootgun_damage", "9"},       {"shootgun_dis", "80"},
                              {"shootgun_reload_max", "1.5"}, {"sniper_damage", "60"},
                              {"sniper_dis", "-12"},          {"sniper_reload_max", "2.75"}};

struct form_case {
  const char* name;
  bool shotgun, sniper;
  field_list weapons;  // fields 15 to 20
};

void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class tuning_form_test : public plane_net_data_test,
                         public ::testing::WithParamInterface<form_case> {};

TEST_P(tuning_form_test, has_the_23_fields_in_order_with_their_number_texts) {
  const form_case& c = GetParam();
  // Building the form needs no web service, and a single frame ends long before the post is due.
  plane_net_data* d = make(c.shotgun, c.sniper, false);
  t.frames(1);
  field_list expected = common_head;
  expected.insert(expected.end(), c.weapons.begin(), c.weapons.end());
  expected.insert(expected.end(), common_tail.begin(), common_tail.end());
  ASSERT_EQ(expected.size(), 23u);
  EXPECT_EQ(pairs(d->tuning_form()), expected);
}

// An absent gun does not shorten the form. Its three fields are sent as 0, although the component
// holds 9 and 60 for the damages, so the later fields keep their places.
INSTANTIATE_TEST_SUITE_P(aircraft, tuning_form_test,
                         ::testing::Values(form_case{"both_extra_guns", true, true, both_guns},
                                           form_case{"machine_gun_only",
                                                     false,
                                                     false,
                                                     {{"shootgun_damage", "0"},
                                                      {"shootgun_dis", "0"},
                                                      {"shootgun_reload_max", "0"},
                                                      {"sniper_damage", "0"},
                                                      {"sniper_dis", "0"},
                                                      {"sniper_reload_max", "0"}}},
                                           form_case{"shotgun_only",
                                                     true,
                                                     false,
                                                     {{"shootgun_damage", "9"},
                                                      {"shootgun_dis", "80"},
                                                      {"shootgun_reload_max", "1.5"},
                                                      {"sniper_damage", "0"},
                                                      {"sniper_dis", "0"},
                                                      {"sniper_reload_max", "0"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(plane_net_data_test, posts_the_form_once_two_seconds_after_creation_and_logs_the_answer) {
  std::vector<std::string> bodies;
  server.server.Post("/tune", [&](const httplib::Request& q, httplib::Response& a) {
    bodies.push_back(q.body);
    a.set_content("saved 23 values", "text/plain");
  });
  server.start();
  plane_net_data* d = make(true, true);
  d->update_url = server.url("/tune");
  t.step(1.9);
  // Gives a post sent too early the real time to reach the server. Without the pause, the check
  // below could pass merely because the request was still on its way.
  for (int i = 0; i < 50; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.frames(1);
  EXPECT_TRUE(bodies.empty()) << "not before 2 seconds";
  ASSERT_TRUE(run_until_logged("saved 23 values"));
  // The answer is in the log by now, so the handler has already stored the body.
  ASSERT_EQ(bodies.size(), 1u);
  field_list sent = common_head;
  sent.insert(sent.end(), both_guns.begin(), both_guns.end());
  sent.insert(sent.end(), common_tail.begin(), common_tail.end());
  std::string expected;
  // The pairs are joined without any escaping, which is right only because these names and values
  // consist of letters, digits, underscores, dots and minus signs, none of which a form encodes.
  for (const auto& [name, value] : sent)
    expected += (expected.empty() ? "" : "&") + name + "=" + value;
  EXPECT_EQ(bodies[0], expected);
  EXPECT_TRUE(bodies[0].starts_with("name=plane_7&max_hp=120&machinegun=2&"));
  EXPECT_NE(bodies[0].find("&machinegun_dis=350&"), std::string::npos);
  t.step(5);
  EXPECT_EQ(bodies.size(), 1u) << "no retry, no second post";
}

TEST_F(plane_net_data_test, an_error_page_is_only_logged) {
  server.server.Post("/tune", [](const httplib::Request&, httplib::Response& a) {
    a.status = 500;
    a.set_content("server trouble", "text/plain");
  });
  server.start();
  // The component reads the address when it posts, not when it is created, so setting it after
  // make still takes effect.
  make(false, false)->update_url = server.url("/tune");
  EXPECT_TRUE(run_until_logged("plane_net_data: HTTP status 500"));
  EXPECT_TRUE(t.w.log.contains("server trouble")) << "the server's own words are logged too";
}

// The reply may hold 64 KiB of forged log lines and terminal codes.
TEST_F(plane_net_data_test, a_hostile_reply_reaches_the_log_escaped_and_cut_short) {
  // Each piece is 28 bytes, with a line feed, an escape character and a carriage return among
  // them. The loop stops after 2143 pieces, at 60004 bytes, just under 64 KiB.
  std::string forged;
  while (forged.size() < 60'000) forged += "ok\nerror: forged line \x1b[31m\r";
  server.server.Post("/tune", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content(forged, "text/plain");
  });
  server.start();
  make(false, false)->update_url = server.url("/tune");
  // The control characters must appear as visible text, the line feed as \x0a and the escape as
  // \x1b, so the forged words stay within one log line.
  ASSERT_TRUE(run_until_logged("ok\\x0aerror: forged line \\x1b[31m"));
  EXPECT_EQ(test::unclean_log_line(t.w.log, 1000), "");
}

TEST_F(plane_net_data_test, a_server_that_is_down_is_only_logged) {
  server.start();
  // The address is taken while the server runs and used after it has stopped, so it names a port
  // where nothing of this test listens any more. Only the prefix is checked, since the wording of
  // a connection error varies.
  const std::string url = server.url("/tune");
  server.stop();
  make(false, false)->update_url = url;
  EXPECT_TRUE(run_until_logged("plane_net_data: "));
}

TEST_F(plane_net_data_test, without_a_web_service_the_post_fails_at_once_and_is_logged) {
  make(true, true, false);
  // Just past the two seconds, with no real pause: the failure has to be logged within these
  // frames, without waiting on a network.
  t.step(2.1);
  EXPECT_TRUE(t.w.log.contains("plane_net_data: "));
}

}  // namespace
}  // namespace af
