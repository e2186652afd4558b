/*
 * Turns SDL events into calls on the input service. The constructor fills the key table; after
 * that handle sorts each event by type and passes it to one private method. Keys, buttons and the
 * left mouse button go through held_, which also hands out finger ids, while stick and pointer
 * positions go to the service directly, positions first passing through to_screen. A pad is known
 * from its added event to its removed event, and stick motion from an unknown pad is dropped.
 */
#include "platform/desktop/sdl_input.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/overlay_layout.h"

namespace af {

namespace {
// SDL's axis values run from -32768 to 32767.
constexpr float stick_full_scale = 32767.0f;
}  // namespace

const std::vector<sdl_input::pad_button>& sdl_input::pad_buttons() {
  static const std::vector<pad_button> table = {
      {SDL_CONTROLLER_BUTTON_A, 0},
      {SDL_CONTROLLER_BUTTON_B, 1},
      {SDL_CONTROLLER_BUTTON_X, 2},
      {SDL_CONTROLLER_BUTTON_Y, 3},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
      {SDL_CONTROLLER_BUTTON_BACK, 6},
      {SDL_CONTROLLER_BUTTON_START, 7},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 8},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 9},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 10},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 11},
  };
  return table;
}

const std::vector<sdl_input::ui_key>& sdl_input::ui_keys() {
  static const std::vector<ui_key> table = {
      {SDLK_RETURN, "return"}, {SDLK_KP_ENTER, "return"}, {SDLK_ESCAPE, "escape"},
      {SDLK_UP, "up"},         {SDLK_DOWN, "down"},       {SDLK_LEFT, "left"},
      {SDLK_RIGHT, "right"},
  };
  return table;
}

sdl_input::sdl_input(const std::vector<binding>& bindings) {
  for (const binding& b : bindings) {
    // Both names are checked before the key is bound; a bad one throws out of the constructor, so
    // no half-filled table is ever used.
    SDL_Keycode k = SDL_GetKeyFromName(b.keyboard_key.c_str());
    if (k == SDLK_UNKNOWN)
      throw std::invalid_argument("unknown keyboard key '" + b.keyboard_key + "'");
    if (!input_service::is_key_name(b.input_key))
      throw std::invalid_argument("unknown input key '" + b.input_key + "'");
    bind(k, b.input_key);
  }
  // Added to the bindings, not put in their place: an arrow key bound to something else presses
  // both names.
  for (const ui_key& u : ui_keys()) bind(u.key, u.input_key);
}

void sdl_input::bind(SDL_Keycode key, const std::string& input_key) {
  std::vector<std::string>& names = keys_[key];
  // A key may carry several names but each only once. With Return bound to "return" by the player
  // as well as by ui_keys, one press still sends one "return".
  if (std::find(names.begin(), names.end(), input_key) == names.end()) names.push_back(input_key);
}

sdl_input::~sdl_input() {
  // After SDL_Quit the pads are closed already.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (auto& [id, p] : pads_) SDL_GameControllerClose(p.controller);
}

vec2 sdl_input::to_screen(vec2 window_point, vec2 window_size, vec2 drawable_size) {
  // A window size of zero leaves the point unscaled instead of dividing by zero.
  const vec2 scale(window_size.x > 0 ? drawable_size.x / window_size.x : 1,
                   window_size.y > 0 ? drawable_size.y / window_size.y : 1);
  const vec2 p = window_point * scale;
  const vec4 area = game_area_of(drawable_size);
  // The -1 makes the top row the last one, not one past it. In an 800x600 window with a 1600x1200
  // drawable, point (100, 50) scales to (200, 100) and flips to (200, 1099), before the area's
  // corner is taken off.
  return vec2(p.x - area.x, drawable_size.y - 1 - p.y - area.y);
}

vec2 sdl_input::window_size(Uint32 window_id, const input_service& in) const {
  if (SDL_Window* win = SDL_GetWindowFromID(window_id)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(win, &w, &h);
    return vec2(static_cast<float>(w), static_cast<float>(h));
  }
  // An event whose window SDL cannot find is measured against the game's own screen.
  return vec2(static_cast<float>(in.screen_width()), static_cast<float>(in.screen_height()));
}

vec2 sdl_input::window_to_screen(Uint32 window_id, vec2 point, const input_service& in) const {
  const vec2 screen(static_cast<float>(in.screen_width()), static_cast<float>(in.screen_height()));
  SDL_Window* win = SDL_GetWindowFromID(window_id);
  // With no window the two sizes are equal, so the scale is 1 and only the flip and the area's
  // corner apply.
  if (!win) return to_screen(point, screen, screen);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(win, &dw, &dh);
  // Falls back to SDL's pixel size when the GL query gives nothing usable.
  if (dw <= 0 || dh <= 0) SDL_GetWindowSizeInPixels(win, &dw, &dh);
  return to_screen(point, window_size(window_id, in),
                   vec2(static_cast<float>(dw), static_cast<float>(dh)));
}

void sdl_input::handle(const SDL_Event& e, world& w) {
  input_service& in = w.input;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e.key, in);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost(in);
      break;
    // Here which is a device index; in the removed event it is an instance id.
    case SDL_CONTROLLERDEVICEADDED:
      pad_added(e.cdevice.which, w.log);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      pad_removed(e.cdevice.which, in, w.log);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      pad_button_event(e.cbutton, in);
      break;
    case SDL_CONTROLLERAXISMOTION:
      pad_axis(e.caxis, in);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(e.tfinger, in);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_button(e.button, in);
      break;
    case SDL_MOUSEMOTION:
      mouse_motion(e.motion, in);
      break;
    default:
      break;
  }
}

void sdl_input::key(const SDL_KeyboardEvent& e, input_service& in) {
  if (e.repeat) return;
  auto it = keys_.find(e.keysym.sym);
  if (it == keys_.end()) return;
  // Alt+Enter is the window's full-screen switch, not a press of the focused button.
  const bool enter = e.keysym.sym == SDLK_RETURN || e.keysym.sym == SDLK_KP_ENTER;
  // Only the press is dropped. The release still goes through, so an Enter pressed before Alt is
  // let go properly.
  if (enter && (e.keysym.mod & KMOD_ALT) && e.type == SDL_KEYDOWN) return;
  for (const std::string& name : it->second) held_.key(in, name, e.type == SDL_KEYDOWN);
}

void sdl_input::focus_lost(input_service& in) {
  bool stick_moved = false;
  for (auto& [id, p] : pads_) {
    // Read before the stick is cleared. Clearing matters because pad_axis changes one axis and
    // sends both: an old value left here would come back with the next motion of the other axis.
    stick_moved = stick_moved || p.stick != vec2(0);
    p.stick = vec2(0);
  }
  held_.focus_lost(in, stick_moved);
}

void sdl_input::pad_added(int device_index, log_service& log) {
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (!c) {
    log.warning(std::string("game pad: cannot open it: ") + SDL_GetError());
    return;
  }
  // Later events name the pad by this id, not by the index it was opened with, so it is the map's
  // key.
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (pads_.contains(id)) {
    SDL_GameControllerClose(c);  // opened twice: SDL counts references
    return;
  }
  pads_[id].controller = c;
  const char* name = SDL_GameControllerName(c);
  log.info(std::string("game pad connected: ") + (name ? name : "unnamed"));
}

void sdl_input::pad_removed(SDL_JoystickID id, input_service& in, log_service& log) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  log.info("game pad disconnected");
  // An unplugged pad lets go of what it held (with two pads, of what either held).
  held_.release_buttons(in);
  // A pad that leaves with its stick centred does not disturb a stick held on another pad.
  if (it->second.stick != vec2(0)) in.set_stick(vec2(0));
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
}

void sdl_input::pad_button_event(const SDL_ControllerButtonEvent& e, input_service& in) {
  const auto& table = pad_buttons();
  auto b = std::find_if(table.begin(), table.end(),
                        [&](const pad_button& p) { return p.button == e.button; });
  if (b == table.end()) return;
  held_.button(in, b->joystick_button, e.type == SDL_CONTROLLERBUTTONDOWN);
}

void sdl_input::pad_axis(const SDL_ControllerAxisEvent& e, input_service& in) {
  auto it = pads_.find(e.which);
  if (it == pads_.end()) return;
  if (e.axis != SDL_CONTROLLER_AXIS_LEFTX && e.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  // The negative end reaches just past full scale, -32768 / 32767, and is clamped to -1.
  const float v = clamp(static_cast<float>(e.value) / stick_full_scale, -1.0f, 1.0f);
  vec2& stick = it->second.stick;
  // SDL's y grows downwards; the game's stick pushes up for positive.
  if (e.axis == SDL_CONTROLLER_AXIS_LEFTX)
    stick.x = v;
  else
    stick.y = -v;
  in.set_stick(stick);
}

void sdl_input::finger(const SDL_TouchFingerEvent& e, input_service& in) {
  // SDL gives finger positions as fractions of the window. At x 0.5 in a window 800 wide this
  // makes 400, which becomes 800 on a drawable 1600 wide.
  const vec2 size = window_size(e.windowID, in);
  const vec2 p = window_to_screen(e.windowID, vec2(e.x, e.y) * size, in);
  const int id = held_.finger(e.fingerId, e.type == SDL_FINGERDOWN, in);
  // A negative id means this finger has no touch to act on.
  if (id < 0) return;
  if (e.type == SDL_FINGERDOWN) {
    in.touch_begin(id, p);
  } else if (e.type == SDL_FINGERMOTION) {
    in.touch_move(id, p);
  } else {
    // The touch is moved to where the finger left before it ends, and the finger's id is given
    // back last, once touch_end has used it.
    in.touch_move(id, p);
    in.touch_end(id);
    held_.finger_lifted(e.fingerId);
  }
}

void sdl_input::mouse_button(const SDL_MouseButtonEvent& e, input_service& in) {
  // A finger's made-up mouse events would count the same touch twice.
  if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT) return;
  // The pointer moves first, so the press or release lands where the click happened even if no
  // motion event came before it.
  in.mouse_move(
      window_to_screen(e.windowID, vec2(static_cast<float>(e.x), static_cast<float>(e.y)), in));
  held_.mouse(in, e.type == SDL_MOUSEBUTTONDOWN);
}

void sdl_input::mouse_motion(const SDL_MouseMotionEvent& e, input_service& in) {
  if (e.which == SDL_TOUCH_MOUSEID) return;
  in.mouse_move(
      window_to_screen(e.windowID, vec2(static_cast<float>(e.x), static_cast<float>(e.y)), in));
}

}  // namespace af
