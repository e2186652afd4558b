/*
 * Drives a ui_focus in a test world with simulated keys, pad buttons, stick and pointer, and
 * checks which button holds the focus, how it is tinted and what was pressed. The fixture builds
 * the scene and runs one frame before any input. The tests then feed input, step frames, and read
 * back the focused object's name, its image colour and a shared log of clicks. The log is static,
 * so the fixture has to empty it first or clicks from an earlier test would be counted.
 */
#include "platform/ui/ui_focus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_activate_button.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "test_world.h"

namespace af {
namespace {

class pressed_log : public typed_component<pressed_log> {
 public:
  static constexpr const char* type_name = "test_pressed_log";
  static inline std::vector<std::string> pressed;
  void on_click() override { pressed.push_back(object().name()); }
};

// The buttons start in this exact colour, so comparing with it shows that the focus tint has been
// fully taken off again.
constexpr vec4 plain{0.2f, 0.4f, 0.8f, 1};

// Three buttons in a row at the top, one below the middle one, and a hidden panel with a close
// control that opens over them.
struct focus_test : ::testing::Test {
  focus_test() {
    pressed_log::pressed.clear();
    t.w.add_system(std::make_unique<ui_input>());
    focus = t.w.create_object("menu")->add_component<ui_focus>();
    left = button("left", {100, 500, 100, 60});
    middle = button("middle", {400, 500, 100, 60});
    right = button("right", {700, 500, 100, 60});
    below = button("below", {420, 200, 100, 60});
    // The panel's rectangle covers all four buttons, but it starts inactive, so its own two stay
    // out of play until a test activates it.
    panel = t.w.create_object("panel");
    panel->add_component<ui_image>()->rect = {0, 0, 1280, 720};
    panel->set_active(false);
    panel_ok = button("ok", {500, 300, 100, 60}, panel);
    panel_close = button("close", {900, 600, 60, 60}, panel);
    // Escape and pad B find this control by its tag. Pressing it sets the target's active state to
    // false, which hides the panel.
    panel_close->set_tag(ui_focus::back_tag);
    auto* shut = panel_close->add_component<ui_activate_button>();
    shut->target = panel;
    shut->state = false;
    t.frames(1);
  }
  scene_object* button(const std::string& name, vec4 rect, scene_object* parent = nullptr) {
    scene_object* o = t.w.create_object(name, parent);
    auto* image = o->add_component<ui_image>();
    image->rect = rect;
    image->colour = plain;
    o->add_component<ui_button>();
    o->add_component<pressed_log>();
    return o;
  }
  // The second frame lets the release be seen, so calling this twice with one key gives two
  // separate presses.
  void key(const char* name) {
    t.w.input.key_down(name);
    t.frames(1);
    t.w.input.key_up(name);
    t.frames(1);
  }
  void pad(int button) {
    t.w.input.button_down(button);
    t.frames(1);
    t.w.input.button_up(button);
    t.frames(1);
  }
  std::string focused() const {
    return focus->focused() ? focus->focused()->object().name() : "none";
  }
  test_world t;
  ui_focus* focus;
  scene_object *left, *middle, *right, *below, *panel, *panel_ok, *panel_close;
};

TEST_F(focus_test, the_first_direction_shows_the_focus_top_left_and_later_ones_move_it) {
  EXPECT_EQ(focused(), "none");
  key("down");
  EXPECT_EQ(focused(), "left");
  EXPECT_EQ(left->get_component<ui_image>()->colour, focus->focus_colour);
  // The first "down" only showed the focus on the left button. From here on a direction moves it.
  key("right");
  EXPECT_EQ(focused(), "middle");
  EXPECT_EQ(left->get_component<ui_image>()->colour, plain) << "the tint goes with the focus";
  key("down");
  EXPECT_EQ(focused(), "below");
  key("down");
  EXPECT_EQ(focused(), "below") << "nothing further that way";
  key("up");
  key("right");
  EXPECT_EQ(focused(), "right");
}

TEST_F(focus_test, the_d_pad_moves_it_as_the_arrows_do) {
  pad(ui_focus::pad_down_button);
  EXPECT_EQ(focused(), "left");
  pad(ui_focus::pad_right_button);
  EXPECT_EQ(focused(), "middle");
  pad(ui_focus::pad_down_button);
  EXPECT_EQ(focused(), "below");
  pad(ui_focus::pad_up_button);
  pad(ui_focus::pad_left_button);
  EXPECT_EQ(focused(), "left");
}

// A battle's pause panel: the focus stays among its own buttons and does nothing while hidden.
TEST_F(focus_test, a_focus_kept_to_its_object_moves_only_among_the_pictures_under_it) {
  // The fixture's focus would otherwise answer the same keys, and its presses would land in the
  // log.
  focus->set_enabled(false);
  auto* own = panel->add_component<ui_focus>();
  own->own_object_only = true;
  key("down");
  key("return");
  EXPECT_EQ(own->focused(), nullptr) << "hidden: the arrows steer, not the focus";
  EXPECT_TRUE(pressed_log::pressed.empty());

  panel->set_active(true);
  key("down");
  ASSERT_NE(own->focused(), nullptr);
  EXPECT_EQ(own->focused()->object().name(), "ok");
  key("return");
  EXPECT_EQ(pressed_log::pressed, std::vector<std::string>{"ok"});
  panel->set_active(false);
  t.frames(1);
  EXPECT_EQ(own->focused(), nullptr);
  EXPECT_EQ(panel_ok->get_component<ui_image>()->colour, plain) << "the tint goes when it hides";
}

TEST_F(focus_test, the_stick_moves_once_per_push) {
  key("up");
  t.w.input.set_stick({1, 0});
  // The stick is held over three frames, yet the focus goes one step, from left to middle. It has
  // to return to the centre before the next push counts.
  t.frames(3);
  EXPECT_EQ(focused(), "middle");
  t.w.input.set_stick({0, 0});
  t.frames(1);
  t.w.input.set_stick({1, 0});
  t.frames(1);
  EXPECT_EQ(focused(), "right");
}

TEST_F(focus_test, enter_or_pad_a_presses_and_escape_or_pad_b_closes_the_panel_in_front) {
  key("right");
  key("return");
  pad(ui_focus::pad_press_button);
  EXPECT_EQ(pressed_log::pressed, (std::vector<std::string>{"left", "left"}));

  panel->set_active(true);
  // No key is sent here: opening the panel is enough to move the focus into it.
  t.frames(1);
  EXPECT_EQ(focused(), "ok") << "the focus moves into the panel in front";
  key("escape");
  EXPECT_FALSE(panel->active_self());
  t.frames(1);
  EXPECT_EQ(focused(), "left");

  panel->set_active(true);
  t.frames(1);
  pad(ui_focus::pad_back_button);
  EXPECT_FALSE(panel->active_self());
}

TEST_F(focus_test, a_pointer_press_takes_the_focus_away) {
  key("right");
  // At x = 10 the pointer misses the buttons, the leftmost of which starts at x = 100, so the
  // focus is lost to the press itself and not to a click on a button.
  t.w.input.mouse_move({10, 10});
  t.w.input.mouse_down();
  t.frames(1);
  t.w.input.mouse_up();
  t.frames(1);
  EXPECT_EQ(focused(), "none");
  EXPECT_EQ(left->get_component<ui_image>()->colour, plain);
}

}  // namespace
}  // namespace af
