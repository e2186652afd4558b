#pragma once
// What the player's hands do: touches, the primary pointer, named keys, joystick buttons and
// the "Horizontal" / "Vertical" axes, plus the screen size in pixels.
//
// A backend (the window) or an input script feeds events between frames; they queue and take
// effect at the next begin_frame, which the world calls at the start of every frame. A change
// and its undoing fed between the same two frames are spread over two frames, so a tap that
// begins and ends between frames is "began" in one and "ended" in the next, and a key pressed
// and released at once is pressed in one frame and released in the next.
//
// Positions are pixels from the bottom-left corner of the screen.
//
// The mouse is not a touch: its button is a held button (any_key) and, with the primary
// pointer, what clicks the overlay. With mouse_as_touch set it is fed as the one touch with id
// mouse_touch_id instead, so the touch layout can be tried on a desktop. Fingers use ids 0 and
// up.
//
// The primary pointer is the mouse button or, on a touch screen, the first finger: the touch
// that begins while no other is down drives it until it ends.
//
// An observer (a recorder) sees every event as it is fed and every frame as it begins.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace af {

enum class touch_phase { began, moved, stationary, ended, cancelled };

enum class input_event_kind {
  key_down,
  key_up,
  button_down,
  button_up,
  stick,
  axis_override,
  touch_begin,
  touch_move,
  touch_end,
  touch_cancel,
  mouse_move,
  mouse_down,
  mouse_up,
  screen_size,  // not queued: takes effect at once
  dead_zone     // not queued: takes effect at once
};

struct input_event {
  input_event_kind kind;
  int index = 0;               // key, button, axis or touch id
  vec2 position{0};            // also the stick, the screen size and the dead zone
  std::optional<float> value;  // an axis override; none clears it
};

class input_observer {
 public:
  virtual ~input_observer() = default;
  virtual void fed(const input_event& e) = 0;
  // At the start of begin_frame, with the frame's real duration.
  virtual void frame_begun(double dt) = 0;
};

struct touch {
  int id = 0;
  vec2 position{0};
  vec2 delta{0};  // movement since the last frame
  touch_phase phase = touch_phase::began;
};

class input_service {
 public:
  static constexpr int joystick_button_count = 16;
  static constexpr int mouse_touch_id = 0;
  // Keys ramp the axes at this rate per second, toward ±1 and back to 0.
  static constexpr float axis_key_rate = 3.0f;
  static constexpr float default_stick_dead_zone = 0.19f;
  static constexpr float max_dead_zone = 0.9f;  // keeps some travel for the stick
  // Fingers down at once; one more is ignored until one lifts (no hand needs more, and each
  // costs every frame).
  static constexpr int max_touches = 10;

  // "space", "up", "down", "left", "right", "escape", "return", "f1", or one lower-case
  // letter/digit.
  static bool is_key_name(std::string_view name);
  static bool is_axis_name(std::string_view name);
  static std::string_view key_name(int index);
  static std::string_view axis_name(int index);

  // Read when a mouse event is fed.
  bool mouse_as_touch = false;

  // --- reading, for game code ---
  // In the order the touches began.
  std::vector<touch> touches() const { return touches_; }
  int touch_count() const { return static_cast<int>(touches_.size()); }

  vec2 pointer_position() const { return pointer_position_; }
  bool pointer_held() const { return pointer_held_; }
  bool pointer_pressed() const { return pointer_pressed_; }    // this frame only
  bool pointer_released() const { return pointer_released_; }  // this frame only

  vec2 mouse_position() const { return mouse_position_; }
  bool mouse_held() const { return mouse_.held; }
  bool mouse_pressed() const { return mouse_.pressed; }    // this frame only
  bool mouse_released() const { return mouse_.released; }  // this frame only

  bool get_key(std::string_view name) const;       // held, including the frame it went down
  bool get_key_down(std::string_view name) const;  // the frame it went down
  bool get_key_up(std::string_view name) const;    // the frame it went up
  bool get_joystick_button(int n) const;
  bool get_joystick_button_down(int n) const;
  bool get_joystick_button_up(int n) const;
  // A key, a joystick button or the mouse button is held.
  bool any_key() const;
  // A key or pad button went down this frame.
  bool any_key_down() const;

  // -1..1. A script's fixed value wins, then the stick outside its dead zone, then the keys
  // (right/d and up/w positive).
  float get_axis(std::string_view name) const;

  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  void set_screen_size(int width, int height);
  // Per stick axis, x and y: a deflection at or below it reads as 0.
  vec2 dead_zone() const { return dead_zone_; }
  void set_dead_zone(vec2 zone);
  void set_observer(input_observer* o) { observer_ = o; }

  // --- feeding, between frames ---
  void key_down(std::string_view name);
  void key_up(std::string_view name);
  void button_down(int n);
  void button_up(int n);
  // The game pad's left stick, x right and y up, each -1..1.
  void set_stick(vec2 value);
  // A fixed axis value until cleared (scripted flights).
  void override_axis(std::string_view name, float value);
  void clear_axis_override(std::string_view name);
  void touch_begin(int id, vec2 position);
  void touch_move(int id, vec2 position);
  void touch_end(int id);
  void touch_cancel(int id);
  void mouse_move(vec2 position);
  void mouse_down();
  void mouse_up();

  // Applies what was fed since the last frame; dt ramps the axes.
  void begin_frame(double dt);

 private:
  using event_kind = input_event_kind;
  using event = input_event;
  struct switch_state {
    bool held = false;
    bool pressed = false;
    bool released = false;
  };
  static constexpr int key_count = 26 + 10 + 8;
  static constexpr int axis_count = 2;

  static std::optional<int> key_index(std::string_view name);
  static std::optional<int> axis_index(std::string_view name);
  static std::optional<std::int64_t> item_of(const event& e);
  static bool is_transition(event_kind k);
  static bool set_switch(switch_state& s, bool down);
  bool set_key_or_button(switch_state& s, bool down);

  void feed(event_kind kind, int index = 0, vec2 position = vec2(0),
            std::optional<float> value = std::nullopt);
  void clear_frame_flags();
  bool apply(const event& e);
  bool begin(int id, vec2 position);
  bool move(int id, vec2 position);
  bool finish(int id, touch_phase how);
  bool press_mouse();
  bool release_mouse();
  touch* find_touch(int id);
  void ramp_key_axes(float dt);
  float key_target(int axis) const;
  float stick_axis(int axis) const;

  std::vector<event> queue_;
  // begin_frame's working lists.
  std::vector<event> later_;
  std::vector<std::int64_t> changed_;
  std::vector<std::int64_t> blocked_;
  std::array<switch_state, key_count> keys_{};
  std::array<switch_state, joystick_button_count> buttons_{};
  // Kept as keys and buttons change, for the questions asked of all of them every frame.
  int held_keys_and_buttons_ = 0;
  bool key_or_button_pressed_ = false;  // this frame
  bool key_or_button_changed_ = false;  // this frame: its flags need clearing at the next
  std::vector<touch> touches_;
  switch_state mouse_;
  vec2 mouse_position_{0};
  vec2 fed_mouse_position_{0};  // where a mouse press fed as a touch begins
  bool fed_mouse_down_ = false;
  std::optional<int> primary_touch_;
  bool primary_mouse_ = false;
  vec2 pointer_position_{0};
  bool pointer_held_ = false;
  bool pointer_pressed_ = false;
  bool pointer_released_ = false;
  vec2 stick_{0};
  std::array<float, axis_count> key_axes_{};
  std::array<std::optional<float>, axis_count> axis_overrides_{};
  int screen_width_ = 1280;
  int screen_height_ = 720;
  vec2 dead_zone_{default_stick_dead_zone};
  input_observer* observer_ = nullptr;
};

}  // namespace af
