#include "battle/flow/plane_net_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "test_world.h"

namespace af {
namespace {

// Keeps every post and answers when the test says.
class recording_sender : public form_sender {
 public:
  std::shared_ptr<form_reply> post(form_post form) override {
    posts.push_back(std::move(form));
    replies.push_back(std::make_shared<form_reply>());
    return replies.back();
  }
  std::vector<form_post> posts;
  std::vector<std::shared_ptr<form_reply>> replies;
};

using field_list = std::vector<std::pair<std::string, std::string>>;

class plane_net_data_test : public ::testing::Test {
 protected:
  plane_net_data* make(bool shotgun, bool sniper, bool with_sender = true) {
    if (with_sender) {
      auto s = std::make_unique<recording_sender>();
      sender = s.get();
      t.w.add_system(std::move(s));
    }
    scene_object* o = t.w.create_object("plane_7");
    auto* flight = o->add_component<plane_sys>();
    if (shotgun) flight->shootgun_sys = t.w.create_object("sg", o)->add_component<shootgun_sys>();
    if (sniper) flight->sniper_sys = t.w.create_object("sn", o)->add_component<sniper_sys>();
    auto* d = o->add_component<plane_net_data>();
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
  test_world t;
  recording_sender* sender = nullptr;
};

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

struct form_case {
  const char* name;
  bool shotgun, sniper;
  field_list weapons;  // fields 15 to 20
};

void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

class tuning_form_test : public plane_net_data_test,
                         public ::testing::WithParamInterface<form_case> {};

TEST_P(tuning_form_test, sends_the_23_fields_in_order_with_their_number_texts) {
  const form_case& c = GetParam();
  make(c.shotgun, c.sniper);
  t.step(2.1);
  ASSERT_EQ(sender->posts.size(), 1u);
  field_list expected = common_head;
  expected.insert(expected.end(), c.weapons.begin(), c.weapons.end());
  expected.insert(expected.end(), common_tail.begin(), common_tail.end());
  ASSERT_EQ(expected.size(), 23u);
  EXPECT_EQ(sender->posts[0].url, "http://127.0.0.1:9/tune");
  EXPECT_EQ(sender->posts[0].fields, expected);
}

INSTANTIATE_TEST_SUITE_P(aircraft, tuning_form_test,
                         ::testing::Values(form_case{"both_extra_guns",
                                                     true,
                                                     true,
                                                     {{"shootgun_damage", "9"},
                                                      {"shootgun_dis", "80"},
                                                      {"shootgun_reload_max", "1.5"},
                                                      {"sniper_damage", "60"},
                                                      {"sniper_dis", "-12"},
                                                      {"sniper_reload_max", "2.75"}}},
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

TEST_F(plane_net_data_test, posts_once_two_seconds_after_creation_and_logs_the_answer) {
  make(false, false);
  t.step(1.9);
  EXPECT_TRUE(sender->posts.empty());
  t.step(0.2);
  ASSERT_EQ(sender->posts.size(), 1u);
  t.step(1);
  EXPECT_FALSE(t.w.log.contains("saved 23 values")) << "still waiting for the server";
  sender->replies[0]->text = "saved 23 values";
  sender->replies[0]->done = true;
  t.frames(1);
  EXPECT_TRUE(t.w.log.contains("saved 23 values"));
  t.step(10);
  EXPECT_EQ(sender->posts.size(), 1u) << "no retry, no second post";
}

TEST_F(plane_net_data_test, a_failed_post_is_only_logged) {
  make(false, false);
  t.step(2.1);
  sender->replies[0]->error = "could not connect";
  sender->replies[0]->done = true;
  t.frames(1);
  EXPECT_TRUE(t.w.log.contains("could not connect"));
  EXPECT_EQ(sender->posts.size(), 1u);
}

TEST_F(plane_net_data_test, without_a_web_service_the_post_fails_at_once_and_is_logged) {
  make(true, true, false);
  t.step(2.1);
  EXPECT_TRUE(t.w.log.contains("no web service to post http://127.0.0.1:9/tune"));
}

}  // namespace
}  // namespace af
