/*
 * Drives an input service by hand and checks the state it shows in each frame. Calls such as
 * key_down or touch_begin are held back until begin_frame, which turns them into the state the
 * getters report until the next frame. When opposite events on one key, button or finger arrive
 * between two frames, they are spread over successive frames so that code polling once per frame
 * misses none of them. The axis tests also depend on the frame length, because keys move an axis
 * by an amount per second.
 */
#include "platform/input/input_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace af {
namespace {

// At three units per second, a held key moves its axis by 0.06 in a frame of this length. The
// expected axis values below are worked out from that.
constexpr float dt = 0.02f;

class input_service_test : public ::testing::Test {
 protected:
  void frame() { in.begin_frame(dt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Searches the list stored by the last frame_and_read, not the service itself, so a plain
  // frame() leaves it looking at old touches. The result is null when the id is absent, and the
  // pointer is good only until the list is replaced.
  const touch* find(int id) const {
    for (const touch& t : touches_)
      if (t.id == id) return &t;
    return nullptr;
  }
  void frame_and_read() {
    frame();
    touches_ = in.touches();
  }
  input_service in;
  std::vector<touch> touches_;
};

TEST_F(input_service_test, touch_goes_through_its_phases_and_keeps_its_id) {
  in.touch_begin(4, {100, 200});
  frame_and_read();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(find(4)->phase, touch_phase::began);
  EXPECT_EQ(find(4)->position, vec2(100, 200));

  frame_and_read();
  EXPECT_EQ(find(4)->phase, touch_phase::stationary);

  in.touch_move(4, {110, 190});
  // Moves within one frame merge: the delta runs from the position of the last frame to the newest
  // one, (130 - 100, 180 - 200) = (30, -20), and not just over the last move.
  in.touch_move(4, {130, 180});
  frame_and_read();
  EXPECT_EQ(find(4)->phase, touch_phase::moved);
  EXPECT_EQ(find(4)->delta, vec2(30, -20));
  EXPECT_EQ(find(4)->position, vec2(130, 180));

  frame_and_read();
  EXPECT_EQ(find(4)->delta, vec2(0, 0));

  // A lifted finger stays in the list for one frame as ended, so that the game can react to it,
  // and is gone in the next.
  in.touch_end(4);
  frame_and_read();
  EXPECT_EQ(find(4)->phase, touch_phase::ended);
  frame_and_read();
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(input_service_test, an_eleventh_finger_is_ignored_until_one_lifts) {
  // Ids 0 to 10 make eleven begins in one frame. They are taken in order of arrival, so it is id
  // 10 that finds no place.
  for (int id = 0; id < 11; ++id) in.touch_begin(id, {10.0f * static_cast<float>(id), 10});
  frame_and_read();
  EXPECT_EQ(in.touch_count(), 10);
  EXPECT_EQ(find(10), nullptr);
  in.touch_end(0);
  frames(2);  // the frame it ends in, then it is gone
  // The finger has to begin anew: the place freed by finger 0 is taken by this second begin.
  in.touch_begin(10, {100, 10});
  frame_and_read();
  EXPECT_EQ(in.touch_count(), 10);
  EXPECT_NE(find(10), nullptr);
}

TEST_F(input_service_test, tap_between_two_frames_is_began_then_ended) {
  in.touch_begin(0, {10, 10});
  in.touch_move(0, {12, 10});
  // The end arrives before any frame has shown the begin. Applied at once, the tap would vanish
  // without a trace, so it is held back for one frame.
  in.touch_end(0);
  in.touch_begin(1, {500, 10});
  in.touch_cancel(1);

  frame_and_read();
  ASSERT_EQ(in.touch_count(), 2);
  EXPECT_EQ(find(0)->phase, touch_phase::began);
  EXPECT_EQ(find(0)->position, vec2(12, 10));  // the move lands with the begin
  EXPECT_EQ(find(1)->phase, touch_phase::began);
  EXPECT_TRUE(in.pointer_pressed());

  frame_and_read();
  EXPECT_EQ(find(0)->phase, touch_phase::ended);
  EXPECT_EQ(find(1)->phase, touch_phase::cancelled);
  EXPECT_TRUE(in.pointer_released());

  frame_and_read();
  EXPECT_EQ(in.touch_count(), 0);
}

// The end and the new begin of the same id cannot both show in one frame. The begin waits its
// turn, and its position must not leak into the ended touch, which still reports (10, 10).
TEST_F(input_service_test, reused_touch_id_ends_before_it_begins_again) {
  in.touch_begin(0, {10, 10});
  frame();
  in.touch_end(0);
  in.touch_begin(0, {50, 50});
  frame_and_read();
  EXPECT_EQ(find(0)->phase, touch_phase::ended);
  EXPECT_EQ(find(0)->position, vec2(10, 10));
  frame_and_read();
  EXPECT_EQ(find(0)->phase, touch_phase::began);
  EXPECT_EQ(find(0)->position, vec2(50, 50));
}

// Keys and joystick buttons share the held / pressed / released rules.
struct switch_case {
  // Also the suffix of the generated test name, for which googletest takes letters, digits and
  // underscores.
  std::string name;
  std::function<void(input_service&)> down, up;
  std::function<bool(const input_service&)> held, pressed, released;
};

// Googletest finds this by argument-dependent lookup and prints the name in failures, instead of
// the raw bytes of the struct.
void PrintTo(const switch_case& c, std::ostream* os) { *os << c.name; }

class switch_test : public input_service_test, public ::testing::WithParamInterface<switch_case> {
 protected:
  // Packs the three flags into one string, so a failed comparison shows the whole state at once:
  // "HP-" is held and newly pressed, "--R" is just released.
  std::string state() {
    const switch_case& c = GetParam();
    return std::string(c.held(in) ? "H" : "-") + (c.pressed(in) ? "P" : "-") +
           (c.released(in) ? "R" : "-");
  }
};

TEST_P(switch_test, pressed_and_released_last_one_frame_held_lasts_between) {
  const switch_case& c = GetParam();
  c.down(in);
  frame();
  EXPECT_EQ(state(), "HP-");
  frame();
  EXPECT_EQ(state(), "H--");
  c.down(in);  // a repeat while held is no new press
  frame();
  EXPECT_EQ(state(), "H--");
  c.up(in);
  frame();
  EXPECT_EQ(state(), "--R");
  frame();
  EXPECT_EQ(state(), "---");
}

// Down, up and down again are played out one change per frame: pressed, then released, then
// pressed. Collapsing them to the final state would lose a whole press.
TEST_P(switch_test, press_and_release_between_two_frames_show_in_successive_frames) {
  const switch_case& c = GetParam();
  c.down(in);
  c.up(in);
  c.down(in);
  frame();
  EXPECT_EQ(state(), "HP-");
  frame();
  EXPECT_EQ(state(), "--R");
  frame();
  EXPECT_EQ(state(), "HP-");
  frame();
  EXPECT_EQ(state(), "H--");
}

// The calls are wrapped in lambdas because the kinds name their switches differently: a string, a
// number, or nothing for the pointer. A new kind of switch needs just another row here.
INSTANTIATE_TEST_SUITE_P(
    all, switch_test,
    ::testing::Values(switch_case{"key", [](input_service& i) { i.key_down("space"); },
                                  [](input_service& i) { i.key_up("space"); },
                                  [](const input_service& i) { return i.get_key("space"); },
                                  [](const input_service& i) { return i.get_key_down("space"); },
                                  [](const input_service& i) { return i.get_key_up("space"); }},
                      switch_case{
                          "joystick_button", [](input_service& i) { i.button_down(7); },
                          [](input_service& i) { i.button_up(7); },
                          [](const input_service& i) { return i.get_joystick_button(7); },
                          [](const input_service& i) { return i.get_joystick_button_down(7); },
                          [](const input_service& i) { return i.get_joystick_button_up(7); }},
                      switch_case{"pointer", [](input_service& i) { i.mouse_down(); },
                                  [](input_service& i) { i.mouse_up(); },
                                  [](const input_service& i) { return i.pointer_held(); },
                                  [](const input_service& i) { return i.pointer_pressed(); },
                                  [](const input_service& i) { return i.pointer_released(); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(input_service_test, any_key_down_holds_only_in_the_frame_a_key_or_button_went_down) {
  EXPECT_FALSE(in.any_key_down());
  in.key_down("j");
  frame();
  EXPECT_TRUE(in.any_key_down());
  frame();
  EXPECT_FALSE(in.any_key_down()) << "still held, but not newly down";
  EXPECT_TRUE(in.any_key());
  // The key from before is still held while the button goes down, so a new press counts even when
  // something else is already down.
  in.button_down(3);
  frame();
  EXPECT_TRUE(in.any_key_down());
}

TEST_F(input_service_test, other_keys_are_untouched_and_names_are_checked) {
  in.key_down("j");
  in.key_down("7");
  frame();
  EXPECT_TRUE(in.get_key("j"));
  EXPECT_TRUE(in.get_key("7"));
  EXPECT_FALSE(in.get_key("k"));
  EXPECT_FALSE(in.get_joystick_button(1));
  EXPECT_TRUE(in.any_key());
  for (const char* good : {"j", "z", "0", "space", "up", "escape", "return", "f1"})
    EXPECT_TRUE(input_service::is_key_name(good)) << good;
  // Names match exactly and in lower case. The empty string is no key, and the Enter key goes by
  // "return" alone.
  for (const char* bad : {"", "J", "jj", "Space", "enter", "-"})
    EXPECT_FALSE(input_service::is_key_name(bad)) << bad;
}

// What one mouse press on the right half of the screen is, with and without mouse_as_touch:
// a held button and a click source, or the one touch, never both.
struct mouse_case {
  std::string name;
  bool as_touch;
  int touches_while_down;
  bool held_button;
  bool mouse_pressed;
};

void PrintTo(const mouse_case& c, std::ostream* os) { *os << c.name; }

class mouse_test : public input_service_test, public ::testing::WithParamInterface<mouse_case> {};

TEST_P(mouse_test, press_is_a_button_or_the_one_touch) {
  const mouse_case& c = GetParam();
  // Set before the first mouse event, so that the whole press, from down to up, is treated in one
  // way.
  in.mouse_as_touch = c.as_touch;
  in.mouse_move({900, 40});
  frame_and_read();
  EXPECT_EQ(in.touch_count(), 0);
  if (!c.as_touch) {
    EXPECT_EQ(in.pointer_position(), vec2(900, 40));  // a touch has no hover
  }
  EXPECT_FALSE(in.any_key());

  in.mouse_down();
  frame_and_read();
  EXPECT_EQ(in.touch_count(), c.touches_while_down);
  // A held mouse button counts as a key for any_key, but a touch does not. That is why this
  // differs between the two cases while pointer_pressed does not.
  EXPECT_EQ(in.any_key(), c.held_button);
  EXPECT_EQ(in.mouse_pressed(), c.mouse_pressed);
  EXPECT_EQ(in.mouse_held(), c.mouse_pressed);
  EXPECT_TRUE(in.pointer_pressed());
  if (c.as_touch) {
    ASSERT_NE(find(input_service::mouse_touch_id), nullptr);
    EXPECT_EQ(find(input_service::mouse_touch_id)->phase, touch_phase::began);
    EXPECT_EQ(find(input_service::mouse_touch_id)->position, vec2(900, 40));
  }

  in.mouse_move({920, 40});
  frame_and_read();
  EXPECT_EQ(in.pointer_position(), vec2(920, 40));
  EXPECT_FALSE(in.mouse_pressed());
  if (c.as_touch) {
    EXPECT_EQ(find(input_service::mouse_touch_id)->phase, touch_phase::moved);
  }

  in.mouse_up();
  frame_and_read();
  EXPECT_TRUE(in.pointer_released());
  EXPECT_EQ(in.mouse_released(), c.mouse_pressed);
  EXPECT_FALSE(in.any_key());
  if (c.as_touch) {
    EXPECT_EQ(find(input_service::mouse_touch_id)->phase, touch_phase::ended);
  }
  frame_and_read();
  EXPECT_EQ(in.touch_count(), 0);
}

// Read the rows as: mouse_as_touch, touches while down, any_key, and the mouse's own pressed flag.
// The last two are false for the touch, because the press must not be counted twice.
INSTANTIATE_TEST_SUITE_P(all, mouse_test,
                         ::testing::Values(mouse_case{"mouse", false, 0, true, true},
                                           mouse_case{"mouse_as_touch", true, 1, false, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(input_service_test, pointer_follows_the_first_finger_only) {
  in.touch_begin(0, {10, 10});
  in.touch_begin(1, {900, 10});
  frame();
  EXPECT_TRUE(in.pointer_pressed());
  EXPECT_EQ(in.pointer_position(), vec2(10, 10));

  in.touch_move(1, {950, 20});
  // The other finger moves in the very frame in which the first one lifts. The pointer must report
  // the release and not jump over to the finger that is left.
  in.touch_end(0);
  frame();
  EXPECT_TRUE(in.pointer_released());
  EXPECT_FALSE(in.pointer_held());

  in.touch_move(1, {960, 20});
  frame();
  EXPECT_FALSE(in.pointer_held());  // the second finger never becomes the pointer
  // With its finger gone the pointer stays where that finger was last, not at the origin or under
  // the other finger.
  EXPECT_EQ(in.pointer_position(), vec2(10, 10));
}

TEST_F(input_service_test, keys_ramp_the_axes_at_three_per_second) {
  in.key_down("right");
  in.key_down("w");
  // 0.06 per 0.02 s frame: 1 is reached in the 17th frame, just after 1/3 s.
  frames(16);
  // 16 frames of 0.06 make 0.96. The 17th would reach 1.02 and is capped, which is why exact
  // equality with 1 can be expected after it.
  EXPECT_NEAR(in.get_axis("Horizontal"), 0.96f, 1e-5f);
  EXPECT_NEAR(in.get_axis("Vertical"), 0.96f, 1e-5f);
  frame();
  EXPECT_EQ(in.get_axis("Horizontal"), 1.0f);
  frames(5);
  EXPECT_EQ(in.get_axis("Horizontal"), 1.0f);

  in.key_up("w");
  frames(10);
  // The way back has the same speed: 1 - 10 * 0.06 = 0.4. After seven more frames the sum would be
  // -0.02, but the axis stops at 0 and does not swing past it.
  EXPECT_NEAR(in.get_axis("Vertical"), 0.4f, 1e-5f);
  frames(7);
  EXPECT_EQ(in.get_axis("Vertical"), 0.0f);

  // Reversing jumps to the middle and goes on from there.
  in.key_up("right");
  in.key_down("a");
  frame();
  // The axis stood at 1, so a plain ramp would still be at 0.94 here. The jump to 0 comes first
  // and one step of 0.06 follows.
  EXPECT_NEAR(in.get_axis("Horizontal"), -0.06f, 1e-6f);

  // Both directions held cancel out.
  in.key_down("d");
  frames(3);
  EXPECT_EQ(in.get_axis("Horizontal"), 0.0f);
}

TEST_F(input_service_test, stick_overrides_keys_outside_its_dead_zone) {
  in.key_down("left");
  // Twenty frames are more than the 17 a full ramp takes, so the keys hold the axis at exactly -1
  // when the stick cases start.
  frames(20);
  // Beyond the dead zone of 0.19 the rest of the range is stretched to reach 1: (|stick| - 0.19) /
  // 0.81 with the stick's sign. For -0.6 that is -0.41 / 0.81, about -0.51, so the axis starts
  // near 0 at the edge and does not jump.
  struct stick_case {
    float stick;
    float expected;
  } cases[] = {
      {0.0f, -1.0f},          // resting stick: the keys steer
      {0.19f, -1.0f},         // on the dead zone's edge: still resting
      {0.2f, 0.01f / 0.81f},  // just past it: nearly 0
      {-0.6f, -0.41f / 0.81f}, {1.0f, 1.0f},
  };
  for (const stick_case& c : cases) {
    in.set_stick({c.stick, 0});
    // One frame is enough, because the stick's value is taken over directly, without the ramp that
    // keys go through.
    frame();
    EXPECT_NEAR(in.get_axis("Horizontal"), c.expected, 1e-5f) << c.stick;
    EXPECT_EQ(in.get_axis("Vertical"), 0.0f);
  }
}

TEST_F(input_service_test, dead_zone_is_set_per_axis) {
  in.set_dead_zone({0.1f, 0.5f});
  in.set_stick({0.3f, 0.3f});
  frame();
  // (0.3 - 0.1) / (1 - 0.1) is about 0.22. The same deflection lies inside the vertical zone of
  // 0.5 and counts as rest.
  EXPECT_NEAR(in.get_axis("Horizontal"), 0.2f / 0.9f, 1e-6f);
  EXPECT_EQ(in.get_axis("Vertical"), 0.0f);
  in.set_dead_zone({2.0f, -1.0f});  // kept to 0..0.9
  EXPECT_EQ(in.dead_zone(), vec2(input_service::max_dead_zone, 0.0f));
}

// A recording writes keys by name: every key has one distinct, valid name.
TEST_F(input_service_test, every_key_has_its_own_name) {
  std::set<std::string_view> names;
  // 26 letters, 10 digits and 8 further keys give the indices 0 to 43. A key added to the service
  // has to be added to this sum, or it goes unchecked.
  for (int i = 0; i < 26 + 10 + 8; ++i) {
    EXPECT_TRUE(input_service::is_key_name(input_service::key_name(i))) << i;
    names.insert(input_service::key_name(i));
  }
  // The set drops duplicates, so two keys sharing a name would make it smaller than 44.
  EXPECT_EQ(names.size(), 26u + 10u + 8u);
  EXPECT_TRUE(names.contains("f1"));
}

TEST_F(input_service_test, axis_override_wins_until_cleared) {
  in.set_stick({0.9f, 0.9f});
  in.override_axis("Vertical", -0.25f);
  frame();
  EXPECT_EQ(in.get_axis("Vertical"), -0.25f);
  // The override holds for the one axis it names. The other still follows the stick: (0.9 - 0.19)
  // / 0.81 is about 0.88.
  EXPECT_GT(in.get_axis("Horizontal"), 0.8f);
  in.clear_axis_override("Vertical");
  frame();
  EXPECT_GT(in.get_axis("Vertical"), 0.8f);
}

// Since the state changes in begin_frame alone, all readers within one frame see the same input,
// whenever the events arrive.
TEST_F(input_service_test, events_wait_for_the_next_frame) {
  in.key_down("j");
  in.touch_begin(0, {1, 1});
  EXPECT_FALSE(in.get_key("j"));
  EXPECT_EQ(in.touch_count(), 0);
  frame();
  EXPECT_TRUE(in.get_key("j"));
  EXPECT_EQ(in.touch_count(), 1);
}

}  // namespace
}  // namespace af
