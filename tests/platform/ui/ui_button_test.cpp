/*
 * Checks how a mouse click, finger tap, key or pad button becomes a click on a button, and what
 * stops it. The fixture's world runs one ui_input system, and its button helper builds an object
 * with a picture, a click log and a button aimed at a shared receiver probe. The handler call
 * shows up in the probe and the click notification in the static log, so the two can be checked
 * apart. Input is fed in first and takes effect in the frames run afterwards. Where rectangles
 * overlap, the picture created later lies on top, so the order of creation matters.
 */
#include "platform/ui/ui_button.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/test_components.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "test_world.h"

namespace af {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::probe;

// Records the click notifications its object gets.
class click_log : public typed_component<click_log> {
 public:
  static constexpr const char* type_name = "test_click_log";
  // Shared by all instances and not tied to a world, so the fixture's constructor empties it
  // before each test.
  static inline std::vector<std::string> clicks;
  void on_click() override { clicks.push_back(object().name()); }
};

class ui_button_test : public ::testing::Test {
 protected:
  ui_button_test() {
    click_log::clicks.clear();
    auto system = std::make_unique<ui_input>();
    // The raw pointer is taken before the move, because the world owns the system from then on. It
    // stays usable only as long as the world keeps that system.
    input = system.get();
    t.w.add_system(std::move(system));
    receiver_object = t.w.create_object("receiver");
    receiver = receiver_object->add_component<probe>();
  }
  ui_image* picture(const std::string& name, vec4 rect) {
    auto* image = t.w.create_object(name)->add_component<ui_image>();
    image->rect = rect;
    return image;
  }
  // By default a click calls add(500) on the receiver, which leaves 500 in its last_arg. Tests
  // change the returned button where they need another target, handler or key.
  ui_button* button(const std::string& name, vec4 rect) {
    ui_image* image = picture(name, rect);
    image->object().add_component<click_log>();
    auto* b = image->object().add_component<ui_button>();
    b->handler = "add";
    b->target = receiver_object;
    b->arg = 500;
    b->has_arg = true;
    return b;
  }
  void mouse_click(vec2 at) {
    t.w.input.mouse_move(at);
    t.w.input.mouse_down();
    t.w.input.mouse_up();
    t.frames(3);
  }
  test_world t;
  ui_input* input;
  scene_object* receiver_object;
  probe* receiver;
};

TEST_F(ui_button_test, click_calls_the_handler_with_its_argument_and_notifies_the_object) {
  button("buy", {100, 100, 50, 50});
  mouse_click({120, 130});
  EXPECT_EQ(receiver->last_arg, 500.0f);
  EXPECT_THAT(click_log::clicks, ElementsAre("buy"));
}

// The cover is created after the button and fills the screen, so it catches the first click
// although it has no handler. Once it is not clickable, the same click reaches the button below.
TEST_F(ui_button_test, a_picture_on_top_takes_the_click_unless_it_only_shows) {
  button("pause", {0, 0, 10, 10});
  ui_image* cover = picture("warning", {0, 0, 1280, 720});
  mouse_click({5, 5});
  EXPECT_THAT(click_log::clicks, IsEmpty()) << "a plain picture on top catches it";
  cover->clickable = false;
  mouse_click({5, 5});
  EXPECT_THAT(click_log::clicks, ElementsAre("pause"));
}

TEST_F(ui_button_test, handler_without_argument_goes_to_the_own_object_when_no_target) {
  ui_button* b = button("self", {0, 0, 10, 10});
  auto* own = b->object().add_component<probe>();
  // An empty target means the button's own object, so the tick must be counted there and not on
  // the receiver.
  b->target = {};
  b->handler = "tick";
  b->has_arg = false;
  mouse_click({5, 5});
  EXPECT_EQ(own->count, 1);
  EXPECT_EQ(receiver->count, 0);
}

// A target that was set and then destroyed differs from one never set: the call must not fall back
// to the button's own probe, whose last_arg stays at its initial 0, yet the object still gets its
// click notification.
TEST_F(ui_button_test, destroyed_target_is_missing_not_the_own_object) {
  ui_button* b = button("orphan", {0, 0, 10, 10});
  auto* own = b->object().add_component<probe>();
  t.w.destroy(receiver_object);
  mouse_click({5, 5});
  EXPECT_EQ(own->last_arg, 0.0f);
  EXPECT_THAT(click_log::clicks, ElementsAre("orphan"));
}

TEST_F(ui_button_test, finger_tap_clicks_like_the_mouse) {
  button("fire", {0, 0, 10, 10});
  t.w.input.touch_begin(3, {2, 2});
  // The finger moves between touch and release but stays inside the 10 by 10 rectangle, so it
  // still counts as a tap.
  t.w.input.touch_move(3, {4, 4});
  t.w.input.touch_end(3);
  t.frames(3);
  EXPECT_THAT(click_log::clicks, ElementsAre("fire"));
}

TEST_F(ui_button_test, its_key_or_pad_button_clicks_it_while_it_is_shown) {
  ui_button* b = button("pause", {0, 0, 10, 10});
  b->key = "escape";
  b->pad_button = 6;
  auto press_escape = [&] {
    t.w.input.key_down("escape");
    t.w.input.key_up("escape");
    t.frames(3);
  };
  auto press_pad = [&](int n) {
    t.w.input.button_down(n);
    t.w.input.button_up(n);
    t.frames(3);
  };
  // Escape and pad button 6 give one click each. Pad button 5 is not the bound one, and the last
  // two presses come while the object is hidden, so two clicks remain.
  press_escape();
  press_pad(6);
  press_pad(5);
  b->object().set_active(false);
  press_escape();
  press_pad(6);
  EXPECT_THAT(click_log::clicks, ElementsAre("pause", "pause"));
  EXPECT_EQ(receiver->last_arg, 500);
}

// The rectangle covers x from 10 up to but not including 110, and y from 20 up to but not
// including 70. So (10, 20) and (109.9, 69.9) are inside, while x = 110 or y = 70 is already
// outside.
TEST_F(ui_button_test, hit_test_takes_left_and_bottom_edges_and_ignores_visibility) {
  ui_image* image = picture("rect", {10, 20, 100, 50});
  struct point_case {
    vec2 p;
    bool inside;
  } cases[] = {
      {{10, 20}, true},  {{60, 45}, true},    {{109.9f, 69.9f}, true}, {{110, 45}, false},
      {{60, 70}, false}, {{9.9f, 45}, false}, {{60, 19.9f}, false},
  };
  for (const point_case& c : cases)
    EXPECT_EQ(image->hit_test(c.p), c.inside) << c.p.x << "," << c.p.y;
  image->object().set_active(false);
  EXPECT_TRUE(image->hit_test({10, 20}));  // hidden buttons keep their rectangle
}

// The click at (10, 10) lies in both the cover and the lower button. The cover wins and has no
// click log, so only two names are recorded.
TEST_F(ui_button_test, topmost_picture_takes_the_click_and_plain_pictures_swallow_it) {
  button("under", {0, 0, 100, 100});
  button("over", {50, 50, 100, 100});
  picture("cover", {0, 0, 20, 20});
  mouse_click({75, 75});  // both buttons: the later one
  mouse_click({25, 25});  // only the lower button
  mouse_click({10, 10});  // the plain picture on top
  EXPECT_THAT(click_log::clicks, ElementsAre("over", "under"));
}

TEST_F(ui_button_test, pictures_that_are_not_clickable_let_clicks_through) {
  button("under", {0, 0, 100, 100});
  ui_image* veil = picture("veil", {0, 0, 1280, 720});
  veil->clickable = false;
  mouse_click({25, 25});
  t.w.input.touch_begin(0, {30, 30});
  // Here a frame runs between touch and release, so the press and the release are seen in
  // different frames.
  t.frames(1);
  t.w.input.touch_end(0);
  t.frames(2);
  EXPECT_THAT(click_log::clicks, ElementsAre("under", "under"));
  // Only the veil covers this point, and since it is not clickable the search finds no picture at
  // all.
  EXPECT_EQ(ui_input::topmost_image(t.w, {500, 500}), nullptr);
  veil->clickable = true;
  mouse_click({25, 25});
  EXPECT_EQ(click_log::clicks.size(), 2u) << "a clickable picture on top swallows it";
}

// Each case tries a click under one condition that must block it, then undoes that condition so
// that the next case starts from a working button.
TEST_F(ui_button_test, no_click_when_released_elsewhere_hidden_or_switched_off) {
  ui_button* b = button("quit", {0, 0, 10, 10});
  auto image = [&] { return b->object().get_component<ui_image>(); };
  auto click_on_it = [&] { mouse_click({5, 5}); };
  struct no_click_case {
    const char* what;
    std::function<void()> act, undo;
  } cases[] = {
      {"released off the button",
       [&] {
         t.w.input.mouse_move({5, 5});
         t.w.input.mouse_down();
         // x = 50 is outside the button, which ends at x = 10, so the release no longer belongs to
         // the press.
         t.w.input.mouse_move({50, 5});
         t.w.input.mouse_up();
         t.frames(3);
       },
       [] {}},
      {"object hidden",
       [&] {
         b->object().set_active(false);
         click_on_it();
       },
       [&] { b->object().set_active(true); }},
      {"button disabled",
       [&] {
         b->set_enabled(false);
         click_on_it();
       },
       [&] { b->set_enabled(true); }},
      {"picture disabled",
       [&] {
         image()->set_enabled(false);
         click_on_it();
       },
       [&] { image()->set_enabled(true); }},
      {"input switched off",
       [&] {
         input->enabled = false;
         click_on_it();
       },
       [&] { input->enabled = true; }},
  };
  for (const no_click_case& c : cases) {
    c.act();
    c.undo();
    EXPECT_THAT(click_log::clicks, IsEmpty()) << c.what;
    // Keeps a click recorded by a failing case from failing the later ones too.
    click_log::clicks.clear();
  }
  // With everything undone the button must click again, which shows that the empty logs above came
  // from the conditions and not from a button that never worked.
  click_on_it();
  EXPECT_THAT(click_log::clicks, ElementsAre("quit"));
}

}  // namespace
}  // namespace af
