#pragma once
// The page's devices into the input service, the same way the desktop's window feeds it:
//
// - Keys: by the physical key (KeyboardEvent.code), through the same bindings as the desktop
//   ("J", "Space", "Left Shift"); repeats are ignored; F11 and Alt+Enter toggle fullscreen, F12
//   takes a screenshot.
// - Pads: the HTML5 gamepad API, read each frame; the browser's standard layout gives the
//   desktop's button numbers (A 0, B 1, X 2, Y 3, LB 4, RB 5, Back 6, Start 7, pad up, down,
//   left, right 8-11) and the left stick, y up.
// - Fingers: every touch on the canvas, ids from 0 up; the page neither scrolls, zooms nor
//   opens a menu for them, and the browser makes no mouse clicks of them.
// - The mouse: the left button and its motion on the canvas.
// - Positions: the canvas's CSS pixels times the device pixel ratio, y from the bottom.
// - A hidden page or a window that loses the focus lets go of everything held and presses
//   "escape", the pause button's key, as losing the focus does on the desktop; so does a phone
//   turned upright, which the page covers with its "turn the phone" screen.
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/held_inputs.h"
#include "platform/input/key_binding.h"

namespace af {

class browser_canvas;

class browser_input : public world_system {
 public:
  using binding = key_binding;

  // Throws std::invalid_argument naming a key it does not know. Listens from now on.
  browser_input(world& w, browser_canvas& canvas, const std::vector<binding>& bindings);
  ~browser_input() override;
  browser_input(const browser_input&) = delete;
  browser_input& operator=(const browser_input&) = delete;

  void before_frame(world& w) override;

  // Called by the page's event handlers.
  bool key(const std::string& code, bool down, bool repeat, bool alt);
  bool mouse(int button, bool down, vec2 css_point);
  void mouse_move(vec2 css_point);
  void touch(int phase, long identifier, vec2 css_point);
  void focus_lost();

 private:
  vec2 to_screen(vec2 css_point) const;
  void read_pads();
  void pause_when_turned_upright();

  world& world_;
  browser_canvas& canvas_;
  std::vector<std::pair<std::string, std::string>> keys_;  // DOM code, input key
  held_inputs held_;
  std::vector<bool> pad_buttons_;
  vec2 stick_{0};
  bool upright_ = false;
};

}  // namespace af
