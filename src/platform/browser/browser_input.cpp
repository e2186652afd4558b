/*
 * Turns keyboard, mouse, touch, focus and gamepad state from the page into calls on the world's
 * input service. Events arrive through Emscripten callbacks, which find their browser_input in the
 * user pointer; gamepads are polled in before_frame. Points go from window CSS pixels to canvas
 * CSS pixels to the game's pixels. Losing focus, hiding the page and turning a touch screen
 * upright all end in focus_lost.
 */
#include "platform/browser/browser_input.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <stdexcept>

#include "platform/browser/browser_canvas.h"
#include "platform/input/dom_key_code.h"

namespace af {

namespace {
// The standard gamepad layout's buttons in the desktop's order.
constexpr int pad_buttons[] = {0, 1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 15};
constexpr int touch_began = 0, touch_moved = 1, touch_ended = 2, touch_cancelled = 3;

browser_input* self(void* user) { return static_cast<browser_input*>(user); }

// The result tells the browser whether the event was used: true prevents its default action, so
// key() decides which keys the page still gets.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
  return self(user)->key(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, e->altKey);
}

// Where the canvas's top-left corner is in the window, in CSS pixels.
EM_JS(double, canvas_left, (const char* selector), {
  const c = document.querySelector(UTF8ToString(selector));
  return c ? c.getBoundingClientRect().left : 0;
});
EM_JS(double, canvas_top, (const char* selector), {
  const c = document.querySelector(UTF8ToString(selector));
  return c ? c.getBoundingClientRect().top : 0;
});

// The corner is read anew for each event because scrolling or layout can move the canvas. A client
// x of 150 with the canvas's left edge at 20 gives 130.
vec2 on_canvas(long client_x, long client_y) {
  return vec2(static_cast<float>(client_x - canvas_left(browser_canvas::selector)),
              static_cast<float>(client_y - canvas_top(browser_canvas::selector)));
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
  vec2 at = on_canvas(e->clientX, e->clientY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    self(user)->mouse_move(at);
    return EM_FALSE;
  }
  return self(user)->mouse(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, at);
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
  int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? touch_began
              : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? touch_moved
              : type == EMSCRIPTEN_EVENT_TOUCHEND  ? touch_ended
                                                   : touch_cancelled;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that stayed still; without this check, lifting one finger would
    // end the others too.
    if (!t.isChanged) continue;
    self(user)->touch(phase, t.identifier, on_canvas(t.clientX, t.clientY));
  }
  return EM_TRUE;  // no scrolling, zooming, long-press menu, nor mouse events made of it
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* user) {
  self(user)->focus_lost();
  return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  if (e->hidden) self(user)->focus_lost();
  return EM_FALSE;
}

const char* const window_target = EMSCRIPTEN_EVENT_TARGET_WINDOW;

EM_JS(int, touch_screen, (), { return window.matchMedia('(pointer: coarse)').matches ? 1 : 0; });

// The page's context menu is the long-press menu on phones.
EM_JS(void, forbid_context_menu, (const char* selector), {
  const c = document.querySelector(UTF8ToString(selector));
  if (c) c.addEventListener('contextmenu', e => e.preventDefault());
});
}  // namespace

browser_input::browser_input(world& w, browser_canvas& canvas, const std::vector<binding>& bindings)
    : world_(w), canvas_(canvas) {
  // Bindings are checked before any callback is registered: a constructor that throws runs no
  // destructor, and the callbacks would be left with a dangling pointer.
  for (const binding& b : bindings) {
    std::string code = dom_key_code(b.keyboard_key);
    if (code.empty()) throw std::invalid_argument("unknown keyboard key '" + b.keyboard_key + "'");
    if (!input_service::is_key_name(b.input_key))
      throw std::invalid_argument("unknown input key '" + b.input_key + "'");
    keys_.emplace_back(code, b.input_key);
  }
  const char* c = browser_canvas::selector;
  // Keys are heard on the window, so the canvas needs no keyboard focus.
  emscripten_set_keydown_callback(window_target, this, EM_TRUE, on_key);
  emscripten_set_keyup_callback(window_target, this, EM_TRUE, on_key);
  emscripten_set_mousedown_callback(c, this, EM_TRUE, on_mouse);
  // Let go and moves outside the canvas still count while the button is held.
  emscripten_set_mouseup_callback(window_target, this, EM_TRUE, on_mouse);
  emscripten_set_mousemove_callback(window_target, this, EM_TRUE, on_mouse);
  // Touch events keep going to the element the finger first landed on, so unlike the mouse they
  // need no window listener.
  emscripten_set_touchstart_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, on_touch);
  emscripten_set_blur_callback(window_target, this, EM_TRUE, on_blur);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, on_visibility);
  forbid_context_menu(c);
}

// The callbacks hold a raw pointer to this object and must go before it does. The call removes the
// listeners of Emscripten's whole HTML5 API, including those of any other object.
browser_input::~browser_input() { emscripten_html5_remove_all_event_listeners(); }

vec2 browser_input::to_screen(vec2 css_point) const {
  const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
  const vec2 p = css_point * ratio;
  // CSS y grows downwards from the top, the game's y upwards from the bottom row. With a ratio of
  // 2 and a screen height of 1080, the CSS point (10, 100) becomes (20, 879), and CSS y 0 becomes
  // row 1079.
  return vec2(p.x, static_cast<float>(world_.input.screen_height()) - 1 - p.y);
}

bool browser_input::key(const std::string& code, bool down, bool repeat, bool alt) {
  const bool fullscreen_key = code == "F11" || (code == "Enter" && alt);
  if (down && !repeat && fullscreen_key) canvas_.toggle_fullscreen();
  if (down && !repeat && code == "F12") canvas_.ask_for_screenshot();
  bool bound = false;
  // The loop doesn't stop at the first match, so one keyboard key can drive several input keys.
  // Repeats are not passed on but still count as bound, which keeps the browser from acting on a
  // held key.
  for (const auto& [dom, name] : keys_) {
    if (dom != code) continue;
    bound = true;
    if (!repeat) held_.key(world_.input, name, down);
  }
  // The page keeps its own keys (reload, the browser's menus) unless the game uses them.
  return bound || fullscreen_key || code == "F12";
}

bool browser_input::mouse(int button, bool down, vec2 css_point) {
  if (button != 0) return false;
  // The position goes first, so the press or release counts where the pointer is now.
  world_.input.mouse_move(to_screen(css_point));
  held_.mouse(world_.input, down);
  // Only presses are claimed; releases are heard on the whole window and stay available to the
  // page.
  return down;
}

void browser_input::mouse_move(vec2 css_point) { world_.input.mouse_move(to_screen(css_point)); }

void browser_input::touch(int phase, long identifier, vec2 css_point) {
  input_service& in = world_.input;
  const vec2 p = to_screen(css_point);
  // Maps the browser's identifier to the game's touch id; a negative id means the touch is
  // ignored.
  const int id = held_.finger(identifier, phase == touch_began, in);
  if (id < 0) return;
  if (phase == touch_began) {
    in.touch_begin(id, p);
  } else if (phase == touch_moved) {
    in.touch_move(id, p);
  } else if (phase == touch_ended) {
    // The lift may come at a new point, so the touch is moved there before it ends. A cancelled
    // touch gets no last move.
    in.touch_move(id, p);
    in.touch_end(id);
    held_.finger_lifted(identifier);
  } else {
    in.touch_cancel(id);
    held_.finger_lifted(identifier);
  }
}

void browser_input::focus_lost() {
  // Must be read before the stick is zeroed on the next line. With the pad state cleared as well,
  // a button still down at the next read_pads counts as a new press.
  const bool stick_moved = stick_ != vec2(0);
  stick_ = vec2(0);
  std::fill(pad_buttons_.begin(), pad_buttons_.end(), false);
  held_.focus_lost(world_.input, stick_moved);
}

void browser_input::before_frame(world&) {
  read_pads();
  pause_when_turned_upright();
}

void browser_input::pause_when_turned_upright() {
  const input_service& in = world_.input;
  const bool upright = in.screen_height() > in.screen_width() && touch_screen();
  // Acts only on the change to upright, such as from 844x390 to 390x844, not on each frame spent
  // that way.
  if (upright && !upright_) focus_lost();
  upright_ = upright;
}

// A pad is seen once a button on it was pressed (browsers hide pads until then). Two pads
// press and release the same buttons, as on the desktop.
void browser_input::read_pads() {
  // The sample must be taken before any pad's status is read. If it fails, the last known state
  // stays.
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  input_service& in = world_.input;
  std::vector<bool> down(std::size(pad_buttons), false);
  // The first pad whose stick is off centre wins; later pads count only while this is still zero.
  // Axes (0.5, -1) give (0.5, 1).
  vec2 stick(0);
  for (int i = 0, n = emscripten_get_num_gamepads(); i < n; ++i) {
    EmscriptenGamepadEvent pad;
    if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected)
      continue;
    for (std::size_t b = 0; b < std::size(pad_buttons); ++b)
      if (pad_buttons[b] < pad.numButtons && pad.digitalButton[pad_buttons[b]]) down[b] = true;
    // The browser's y grows downwards; the game's stick pushes up for positive.
    if (pad.numAxes >= 2 && stick == vec2(0))
      stick = vec2(clamp(static_cast<float>(pad.axis[0]), -1.0f, 1.0f),
                   clamp(static_cast<float>(-pad.axis[1]), -1.0f, 1.0f));
  }
  // On the first read this fills the list with released buttons, so one already down is reported
  // as a press.
  pad_buttons_.resize(down.size());
  for (std::size_t b = 0; b < down.size(); ++b)
    if (down[b] != pad_buttons_[b]) {
      pad_buttons_[b] = down[b];
      // Only changes are passed on, under the position in pad_buttons rather than the browser's
      // number: browser button 8 goes out as 6.
      held_.button(in, static_cast<int>(b), down[b]);
    }
  if (stick != stick_) {
    stick_ = stick;
    in.set_stick(stick);
  }
}

}  // namespace af
