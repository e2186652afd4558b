/*
 * Checks that clicking a picture can switch another object's active flag, that certain pairs of
 * button and panel names log an interstitial line as they do so, and that a message button calls a
 * named method on its target with a value. Most tests feed mouse events to a world running
 * ui_input and then step frames, while the table of pairs calls on_click directly. Adverts are
 * observed only through the lines the world's log has captured.
 */
#include "platform/ui/ui_activate_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/panel_ads.h"
#include "frontend/ui_message.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "test_world.h"

namespace af {
namespace {

constexpr const char* interstitial_line = "插屏广告";

// Counts captured lines equal to the whole text. The log keeps growing during a test, so a test
// with several clicks has to compare counts from before and after.
long adverts(const test_world& t) {
  return std::count(t.w.log.captured.begin(), t.w.log.captured.end(), interstitial_line);
}

struct panel_switch : ::testing::Test {
  panel_switch() { t.w.add_system(std::make_unique<ui_input>()); }

  // A clickable picture whose click switches `target` to `state`.
  ui_activate_button* switch_button(const std::string& name, scene_object* target, bool state) {
    scene_object* o = t.w.create_object(name);
    // Spans x 100 to 300 and y 100 to 200, so the tests' click at (200, 150) lands in the middle.
    // Every button made here gets this same place.
    o->add_component<ui_image>()->rect = {100, 100, 200, 100};
    auto* b = o->add_component<ui_activate_button>();
    b->target = target;
    b->state = state;
    return b;
  }
  // Press and release are both fed in before any frame runs; the frames that follow give ui_input
  // the chance to deliver the click before the test checks its result.
  void click_at(vec2 p) {
    t.w.input.mouse_move(p);
    t.w.input.mouse_down();
    t.w.input.mouse_up();
    t.frames(3);
  }
  test_world t;
};

TEST_F(panel_switch, a_click_sets_the_targets_active_flag) {
  scene_object* panel = t.w.create_object("panel");
  panel->set_active(false);
  switch_button("open", panel, true);
  t.frames(1);
  click_at({200, 150});
  EXPECT_TRUE(panel->active_self());
}

TEST_F(panel_switch, without_a_target_a_click_does_nothing) {
  switch_button("open", nullptr, true);
  t.frames(1);
  click_at({200, 150});
  EXPECT_EQ(adverts(t), 0);
}

struct pair_case {
  const char* button;
  const char* target;
  bool advert;
};

// Neither name decides alone: upgrade_button brings an advert with upgrade_bar but not with stage,
// and the last three rows must open their panel without one.
TEST_F(panel_switch, three_button_and_panel_pairs_show_an_interstitial_before_opening) {
  const pair_case cases[] = {{"upgrade_button", "upgrade_bar", true},
                             {"mission_button", "stage", true},
                             {"start", "start", true},
                             {"upgrade_button", "stage", false},
                             {"mission_button", "upgrade_bar", false},
                             {"shop_button", "ShopBar", false}};
  for (const pair_case& c : cases) {
    EXPECT_EQ(panel_wants_interstitial(c.button, c.target), c.advert)
        << c.button << " -> " << c.target;
    scene_object* panel = t.w.create_object(c.target);
    panel->set_active(false);
    auto* b = switch_button(c.button, panel, true);
    const long before = adverts(t);
    // Called directly, so no frame is needed: the flag and the log line must both be there as soon
    // as the call returns.
    b->on_click();
    EXPECT_TRUE(panel->active_self()) << c.button << " -> " << c.target;
    EXPECT_EQ(adverts(t) - before, c.advert ? 1 : 0) << c.button << " -> " << c.target;
    t.w.destroy(&b->object());
    t.w.destroy(panel);
  }
}

// --- the message button ----------------------------------------------------------------------

class coin_counter : public typed_component<coin_counter> {
 public:
  static constexpr const char* type_name = "test_coin_counter";
  int coins = 0;
  static void describe(describer<coin_counter>& d) {
    // The message button knows its method only as a string, so the method has to be described
    // under that name.
    d.method("ui_com_iap", &coin_counter::ui_com_iap);
  }
  void ui_com_iap(int n) { coins += n; }
};

TEST_F(panel_switch, a_message_button_is_clickable_and_sends_its_value_each_click) {
  scene_object* menu = t.w.create_object("menu");
  auto* counter = menu->add_component<coin_counter>();
  scene_object* o = t.w.create_object("coins_500");
  o->add_component<ui_image>()->rect = {100, 100, 200, 100};
  auto* m = o->add_component<ui_message>();
  m->target = menu;
  m->func = "ui_com_iap";
  m->values = 500;
  t.frames(1);
  click_at({200, 150});
  click_at({200, 150});
  EXPECT_EQ(counter->coins, 1000);

  // Two clicks of 500 made 1000. An unknown method name and then an empty target must each leave
  // that sum as it is.
  m->func = "no_such_method";
  click_at({200, 150});
  m->target = {};
  click_at({200, 150});
  EXPECT_EQ(counter->coins, 1000);
}

}  // namespace
}  // namespace af
