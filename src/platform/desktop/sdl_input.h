#pragma once
// The real devices, from SDL's events into the input service: the keyboard through the key
// bindings, game controllers (plugged in and out while the game runs), fingers, and the mouse.
//
// - Keys: one table, SDL keycode -> input key names, from the bindings; repeats are ignored.
//   The overlay's own keys (Enter and keypad Enter, Esc, the arrows) press the names the focus
//   reads whatever the bindings say, so a player can always work the menus and the pause panel.
// - Pads: through SDL's game-controller mapping only; buttons by one table (A 0, B 1, X 2,
//   Y 3, LB 4, RB 5, Back 6, Start 7); the left stick raw, y up (the service owns the dead zone).
// - Fingers: ids taken from 0 up, the lowest free one first; the mouse events SDL makes from
//   fingers are dropped.
// - The mouse: the left button and its motion (a touch only if the input service says so).
// - Positions: window points scaled to drawable pixels, y from the bottom, taken from the
//   corner of the game's area (the whole drawable unless it is held upright).
// - Losing the focus lets go of everything held and presses "escape", the pause button's key.
#include <SDL.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/desktop/desktop_input.h"
#include "platform/input/held_inputs.h"

namespace af {

class sdl_input {
 public:
  using binding = key_binding;
  struct pad_button {
    SDL_GameControllerButton button;
    int joystick_button;
  };
  static const std::vector<pad_button>& pad_buttons();
  struct ui_key {
    SDL_Keycode key;
    const char* input_key;
  };
  static const std::vector<ui_key>& ui_keys();
  // The key pressed when the window loses the focus: the pause button's.
  static constexpr const char* focus_lost_key = held_inputs::focus_lost_key;

  // Throws std::invalid_argument naming a binding SDL or the input service does not know.
  explicit sdl_input(const std::vector<binding>& bindings);
  ~sdl_input();
  sdl_input(const sdl_input&) = delete;
  sdl_input& operator=(const sdl_input&) = delete;

  void handle(const SDL_Event& e, world& w);

  // A point in window coordinates (y down) to the game's screen pixels (y up): drawable
  // pixels from the bottom-left corner of the game's area (overlay_layout.h: game_area_of).
  static vec2 to_screen(vec2 window_point, vec2 window_size, vec2 drawable_size);

 private:
  struct pad {
    SDL_GameController* controller = nullptr;
    vec2 stick{0};
  };

  void key(const SDL_KeyboardEvent& e, input_service& in);
  void focus_lost(input_service& in);
  void pad_added(int device_index, log_service& log);
  void pad_removed(SDL_JoystickID id, input_service& in, log_service& log);
  void pad_button_event(const SDL_ControllerButtonEvent& e, input_service& in);
  void pad_axis(const SDL_ControllerAxisEvent& e, input_service& in);
  void finger(const SDL_TouchFingerEvent& e, input_service& in);
  void mouse_button(const SDL_MouseButtonEvent& e, input_service& in);
  void mouse_motion(const SDL_MouseMotionEvent& e, input_service& in);
  vec2 window_to_screen(Uint32 window_id, vec2 point, const input_service& in) const;
  vec2 window_size(Uint32 window_id, const input_service& in) const;

  void bind(SDL_Keycode key, const std::string& input_key);

  std::map<SDL_Keycode, std::vector<std::string>> keys_;
  std::map<SDL_JoystickID, pad> pads_;
  held_inputs held_;
};

}  // namespace af
