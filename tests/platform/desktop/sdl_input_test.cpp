/*
 * Feeds SDL events to the desktop input and checks what the world's input service then reports. A
 * helper builds an event, push() puts it on SDL's queue, and pump() drains the queue into the
 * handler and steps the world once, so every push is one frame and a press or release edge must be
 * read before the next push. The settings tests send through a second handler built from their own
 * bindings, and the pad tests add a virtual joystick.
 */
#include "platform/desktop/sdl_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "settings.h"
#include "test_world.h"

namespace af {
namespace {

// SDL with no screen and no pads: the dummy video driver, virtual joysticks.
class sdl_input_test : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, the derived ones included. The variable and
  // the hint come before SDL_Init, because the video driver is picked there.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The hidden window never has the focus, which would hold back the pad's events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0)
        << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  sdl_input_test() {
    window = SDL_CreateWindow("input", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    // Creating the window queues events of its own. The queue belongs to the whole process, so it
    // is emptied here and again after the window is gone, and each test sees just its own events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  ~sdl_input_test() override {
    SDL_DestroyWindow(window);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Pushed through SDL's queue, polled, handed over, then a frame.
  void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    pump();
  }
  // Steps one frame even when the queue is empty. The member input is the SDL handler, t.w.input
  // the service it writes to.
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) input.handle(e, t.w);
    t.w.step(0.02);
  }
  // The scancode stays zero, so a binding has to be found through the keycode. A nonzero repeat
  // marks the event as the keyboard's auto-repeat.
  SDL_Event key_event(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.windowID = SDL_GetWindowID(window);
    return e;
  }
  // x and y are window points from the top left. Passing SDL_TOUCH_MOUSEID as which makes the
  // event look like one SDL derived from a finger.
  SDL_Event mouse_event(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion = {type, 0, SDL_GetWindowID(window), which, 0, x, y, 0, 0};
    } else {
      e.button.type = type;
      e.button.windowID = SDL_GetWindowID(window);
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  SDL_Event finger_event(Uint32 type, SDL_FingerID f, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.type = type;
    e.tfinger.fingerId = f;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = SDL_GetWindowID(window);
    return e;
  }

  test_world t;
  SDL_Window* window = nullptr;
  // Keyboard key first, then the name the game reads. Left Shift gives k, but the K key itself is
  // bound to nothing, which a test below relies on.
  sdl_input input{{{"J", "j"},
                   {"Space", "space"},
                   {"Left Shift", "k"},
                   {"W", "up"},
                   {"Escape", "escape"},
                   {"F1", "f1"}}};
};

struct key_case {
  const char* name;
  SDL_Keycode sym;
  const char* input_key;
};

void PrintTo(const key_case& c, std::ostream* os) { *os << c.name; }

class sdl_input_keys : public sdl_input_test, public ::testing::WithParamInterface<key_case> {};

TEST_P(sdl_input_keys, press_and_release_the_bound_input_key_and_ignore_repeats) {
  const key_case& c = GetParam();
  push(key_event(SDL_KEYDOWN, c.sym));
  EXPECT_TRUE(t.w.input.get_key_down(c.input_key));
  push(key_event(SDL_KEYUP, c.sym));
  EXPECT_TRUE(t.w.input.get_key_up(c.input_key));
  push(key_event(SDL_KEYDOWN, c.sym, 1));  // a repeat after the release is no press
  EXPECT_FALSE(t.w.input.get_key(c.input_key));
}

INSTANTIATE_TEST_SUITE_P(
    bindings, sdl_input_keys,
    ::testing::Values(key_case{"J", SDLK_j, "j"}, key_case{"Space", SDLK_SPACE, "space"},
                      key_case{"Left_Shift", SDLK_LSHIFT, "k"}, key_case{"W_as_up", SDLK_w, "up"},
                      key_case{"Escape", SDLK_ESCAPE, "escape"}, key_case{"F1", SDLK_F1, "f1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every key a settings file may name is one SDL knows.
TEST_F(sdl_input_test, every_key_the_settings_accept_has_an_sdl_keycode) {
  std::vector<sdl_input::binding> all;
  for (const std::string& k : named_keyboard_keys()) all.push_back({k, "j"});
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) all.push_back({{c}, "j"});
  for (const sdl_input::binding& b : all)
    EXPECT_NE(SDL_GetKeyFromName(b.keyboard_key.c_str()), SDLK_UNKNOWN) << b.keyboard_key;
  // The constructor throws on a key name it does not know, so this checks its own lookup too.
  EXPECT_NO_THROW(sdl_input{all});
}

TEST_F(sdl_input_test, unbound_keys_do_nothing_and_unknown_names_are_refused) {
  push(key_event(SDL_KEYDOWN, SDLK_k));
  EXPECT_FALSE(t.w.input.any_key());
  EXPECT_THROW(sdl_input(std::vector<sdl_input::binding>{{"Hyperspace", "j"}}),
               std::invalid_argument);
  EXPECT_THROW(sdl_input(std::vector<sdl_input::binding>{{"J", "trigger"}}), std::invalid_argument);
}

// The settings' bindings, as a window hands them over.
std::vector<sdl_input::binding> bindings_of(const settings& s) {
  std::vector<sdl_input::binding> b;
  // keys and key_actions run in parallel by index. An action with several keys yields one binding
  // for each, all to the same input key.
  for (std::size_t i = 0; i < key_actions.size(); ++i)
    for (const std::string& k : s.keys[i]) b.push_back({k, std::string(key_actions[i].input_key)});
  return b;
}

// Enter fires the gun, the stick has only letters and the pause key is P.
settings keys_elsewhere() {
  settings s;
  for (std::size_t i = 0; i < key_actions.size(); ++i) {
    const std::string_view action = key_actions[i].name;
    if (action == "gun") s.keys[i] = {"Return"};
    // Holds while the four stick actions sit at indexes 6 to 9 of key_actions: 6 takes W, 7 S, 8 A
    // and 9 D. If that table is reordered, the 6 has to follow.
    if (action.starts_with("stick_")) s.keys[i] = {std::string(1, "WSAD"[i - 6])};
    if (action == "pause") s.keys[i] = {"P"};
  }
  return s;
}

struct ui_key_case {
  const char* name;
  settings bound;
  friend void PrintTo(const ui_key_case& c, std::ostream* os) { *os << c.name; }
};

class click_count : public typed_component<click_count> {
 public:
  static constexpr const char* type_name = "test_click_count";
  int clicks = 0;
  void on_click() override { ++clicks; }
};

class sdl_input_ui_keys : public sdl_input_test,
                          public ::testing::WithParamInterface<ui_key_case> {
 protected:
  // This handler is separate from the base fixture's input. Tests here must use send() or tap(),
  // since push() would go through the base bindings.
  sdl_input_ui_keys() : bound(bindings_of(GetParam().bound)) {}
  // Through SDL's queue to the input built from these bindings, then a frame.
  void send(Uint32 type, SDL_Keycode sym) {
    SDL_Event e = key_event(type, sym);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    while (SDL_PollEvent(&e)) bound.handle(e, t.w);
    t.w.step(0.02);
  }
  void tap(SDL_Keycode sym) {
    send(SDL_KEYDOWN, sym);
    send(SDL_KEYUP, sym);
  }
  sdl_input bound;
};

// Enter, keypad Enter, Esc and the arrows work the overlay whatever the settings give them to.
TEST_P(sdl_input_ui_keys, the_overlay_keys_press_what_the_focus_reads) {
  // Return and keypad Enter share one name. In the second case Return is also the gun key and the
  // stick is on letters, yet all seven keys must still give these names.
  const std::pair<SDL_Keycode, const char*> keys[] = {
      {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"}, {SDLK_ESCAPE, "escape"},
      {SDLK_UP, "up"},         {SDLK_DOWN, "down"},       {SDLK_LEFT, "left"},
      {SDLK_RIGHT, "right"}};
  for (const auto& [sym, name] : keys) {
    send(SDL_KEYDOWN, sym);
    EXPECT_TRUE(t.w.input.get_key(name)) << SDL_GetKeyName(sym);
    send(SDL_KEYUP, sym);
    EXPECT_FALSE(t.w.input.get_key(name)) << SDL_GetKeyName(sym);
  }
}

// The arrow shows the focus, then each Enter presses that button once.
TEST_P(sdl_input_ui_keys, enter_presses_the_focused_button) {
  t.w.add_system(std::make_unique<ui_input>());
  t.w.create_object("menu")->add_component<ui_focus>();
  scene_object* ok = t.w.create_object("ok");
  ok->add_component<ui_image>()->rect = {500, 300, 200, 80};
  ok->add_component<ui_button>();
  auto* count = ok->add_component<click_count>();
  t.w.step(0.02);
  tap(SDLK_DOWN);
  ASSERT_EQ(count->clicks, 0);
  tap(SDLK_RETURN);
  tap(SDLK_KP_ENTER);
  EXPECT_EQ(count->clicks, 2);
}

INSTANTIATE_TEST_SUITE_P(bindings, sdl_input_ui_keys,
                         ::testing::Values(ui_key_case{"the_defaults", settings{}},
                                           ui_key_case{"keys_given_elsewhere", keys_elsewhere()}),
                         [](const auto& info) { return std::string(info.param.name); });

struct flip_case {
  const char* name;
  float scale;
  vec2 window_point;
  vec2 expected;
};

void PrintTo(const flip_case& c, std::ostream* os) { *os << c.name; }

class sdl_input_flip : public ::testing::TestWithParam<flip_case> {};

// The point is scaled to drawable pixels, then y is turned over: drawable height - 1 - y. At scale
// 2 the point (100, 50) becomes (200, 100), and 1440 - 1 - 100 gives 1339. Without the 1 the top
// row would land one past the end.
TEST_P(sdl_input_flip, window_points_become_drawable_pixels_from_the_bottom) {
  const flip_case& c = GetParam();
  const vec2 window(1280, 720);
  EXPECT_EQ(sdl_input::to_screen(c.window_point, window, window * c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(scales, sdl_input_flip,
                         ::testing::Values(flip_case{"top_left_1", 1, {0, 0}, {0, 719}},
                                           flip_case{"bottom_right_1", 1, {1279, 719}, {1279, 0}},
                                           flip_case{"middle_1_5", 1.5f, {640, 360}, {960, 539}},
                                           flip_case{"top_left_1_5", 1.5f, {0, 0}, {0, 1079}},
                                           flip_case{"point_2", 2, {100, 50}, {200, 1339}},
                                           flip_case{"bottom_2", 2, {0, 719.5f}, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Window y 20 becomes 720 - 1 - 20 = 699. SDL can send mouse events for a finger as well; taking
// those would report one finger both as a touch and as a click.
TEST_F(sdl_input_test, the_mouse_clicks_and_mouse_events_made_from_fingers_are_dropped) {
  push(mouse_event(SDL_MOUSEMOTION, 100, 20));
  EXPECT_EQ(t.w.input.mouse_position(), vec2(100, 699));
  push(mouse_event(SDL_MOUSEBUTTONDOWN, 110, 20, SDL_TOUCH_MOUSEID));
  EXPECT_FALSE(t.w.input.mouse_held());
  push(mouse_event(SDL_MOUSEBUTTONDOWN, 110, 20));
  EXPECT_TRUE(t.w.input.mouse_pressed());
  EXPECT_EQ(t.w.input.mouse_position(), vec2(110, 699));
  EXPECT_EQ(t.w.input.touch_count(), 0);  // no touch unless asked
  push(mouse_event(SDL_MOUSEBUTTONUP, 110, 20));
  EXPECT_TRUE(t.w.input.mouse_released());
}

// SDL's finger ids are arbitrary, the game's start at 0. Positions are fractions of the window: y
// 0.25 is 180, so 719 - 180 = 539, while y 1.0 is 720 and gives -1, as it is not clamped.
TEST_F(sdl_input_test, fingers_take_the_lowest_free_ids_with_y_from_the_bottom) {
  push(finger_event(SDL_FINGERDOWN, 7001, 0.5f, 0.25f));
  push(finger_event(SDL_FINGERDOWN, 42, 0.75f, 1.0f));
  auto touches = t.w.input.touches();
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].id, 0);
  EXPECT_EQ(touches[0].position, vec2(640, 539));
  EXPECT_EQ(touches[1].id, 1);
  EXPECT_EQ(touches[1].position, vec2(960, -1));
  push(finger_event(SDL_FINGERUP, 7001, 0.5f, 0.25f));
  pump();
  push(finger_event(SDL_FINGERDOWN, 9, 0.1f, 0.5f));  // takes the freed id 0
  touches = t.w.input.touches();
  ASSERT_EQ(touches.size(), 2u);
  // Touches are listed in order of arrival, not of id: the new finger holds id 0 but comes after
  // id 1.
  EXPECT_EQ(touches[1].id, 0);
  EXPECT_EQ(touches[1].position, vec2(128, 359));
}

// Ten touches at most, ids 0 to 9, so finger 110 gets none. Moving it after finger 100 has lifted
// does not give it the free place; finger 111, which goes down anew, takes id 0.
TEST_F(sdl_input_test, an_eleventh_finger_is_ignored_until_it_lifts) {
  for (int f = 0; f < 11; ++f)
    push(finger_event(SDL_FINGERDOWN, 100 + f, 0.05f * static_cast<float>(f), 0.5f));
  EXPECT_EQ(t.w.input.touch_count(), 10);
  push(finger_event(SDL_FINGERUP, 100, 0.0f, 0.5f));
  push(finger_event(SDL_FINGERMOTION, 110, 0.9f, 0.5f));  // still ignored
  pump();
  EXPECT_EQ(t.w.input.touch_count(), 9);
  push(finger_event(SDL_FINGERUP, 110, 0.9f, 0.5f));
  push(finger_event(SDL_FINGERDOWN, 111, 0.9f, 0.5f));  // the freed id 0
  const auto touches = t.w.input.touches();
  ASSERT_EQ(touches.size(), 10u);
  EXPECT_EQ(touches.back().id, 0);
}

// With the mouse counted as a touch the tenth finger is turned away, so a click still finds a
// place among the ten.
TEST_F(sdl_input_test, with_the_mouse_as_a_touch_nine_fingers_leave_it_room) {
  t.w.input.mouse_as_touch = true;
  for (int f = 0; f < 10; ++f)
    push(finger_event(SDL_FINGERDOWN, 100 + f, 0.05f * static_cast<float>(f), 0.5f));
  EXPECT_EQ(t.w.input.touch_count(), 9);
  push(mouse_event(SDL_MOUSEBUTTONDOWN, 10, 10));
  EXPECT_EQ(t.w.input.touch_count(), 10);
}

// J, the mouse button and a finger are all held when the focus goes. Their release events may not
// arrive afterwards, so the handler must let go of them itself.
TEST_F(sdl_input_test, focus_loss_lets_go_of_everything_and_presses_the_pause_key) {
  push(key_event(SDL_KEYDOWN, SDLK_j));
  push(mouse_event(SDL_MOUSEBUTTONDOWN, 10, 10));
  push(finger_event(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  e.window.windowID = SDL_GetWindowID(window);
  push(e);
  EXPECT_FALSE(t.w.input.get_key("j"));
  EXPECT_FALSE(t.w.input.mouse_held());
  // The touch is still listed for this frame, so the game can see that it was cancelled.
  ASSERT_EQ(t.w.input.touch_count(), 1);
  EXPECT_EQ(t.w.input.touches()[0].phase, touch_phase::cancelled);
  EXPECT_TRUE(t.w.input.get_key_down("escape"));
  pump();
  EXPECT_TRUE(t.w.input.get_key_up("escape"));
  push(key_event(SDL_KEYUP, SDLK_j));  // already let go: nothing more
  EXPECT_FALSE(t.w.input.get_key_up("j"));
}

// A virtual pad: plugged in, its buttons by the table, its stick raw with y up, unplugged.
class sdl_input_pad : public sdl_input_test {
 protected:
  // The joystick is attached after the base fixture has flushed the queue, so its device event
  // survives and pump() hands it to the input.
  sdl_input_pad() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    joystick = SDL_JoystickOpen(device);
    pump();
  }
  ~sdl_input_pad() override {
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
  }
  // SDL applies a virtual button at the next SDL_JoystickUpdate, which queues the event that
  // pump() then handles.
  void set_button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    SDL_JoystickUpdate();
    pump();
  }
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(sdl_input_pad, buttons_follow_the_table) {
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(device));
  for (const sdl_input::pad_button& b : sdl_input::pad_buttons()) {
    set_button(b.button, true);
    EXPECT_TRUE(t.w.input.get_joystick_button_down(b.joystick_button)) << b.joystick_button;
    set_button(b.button, false);
    EXPECT_TRUE(t.w.input.get_joystick_button_up(b.joystick_button)) << b.joystick_button;
  }
  set_button(SDL_CONTROLLER_BUTTON_GUIDE, true);
  EXPECT_FALSE(t.w.input.any_key());
}

TEST_F(sdl_input_pad, left_stick_is_raw_with_y_up_and_unplugging_lets_go) {
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  // SDL's y grows downwards, so -32768 is the stick pushed fully away. Divided by 32767 it would
  // overshoot to 1.00003, and the game must read exactly 1.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickUpdate();
  pump();
  t.w.input.set_dead_zone(vec2(0));
  pump();
  EXPECT_NEAR(t.w.input.get_axis("Horizontal"), 16384.0f / 32767.0f, 1e-6f);
  EXPECT_EQ(t.w.input.get_axis("Vertical"), 1.0f);  // pushed away: up

  // Held while the pad is unplugged, to show that the button does not stay stuck.
  set_button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(t.w.input.get_joystick_button(0));
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  SDL_JoystickDetachVirtual(device);
  pump();
  pump();
  EXPECT_FALSE(t.w.input.get_joystick_button(0));
  EXPECT_EQ(t.w.input.get_axis("Horizontal"), 0.0f);
}

}  // namespace
}  // namespace af
