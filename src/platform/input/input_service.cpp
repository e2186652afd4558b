/*
 * Queues device and script events, and once per frame turns them into the held, pressed and
 * released state that game code reads. Feeding methods translate a name or number into an index
 * and hand it to feed, which also tells the observer; the getters read only what begin_frame last
 * applied. begin_frame clears the one-frame flags, applies the queue through apply, holds back
 * what must wait, then ramps the key axes. Touches and the mouse share one primary pointer, which
 * whichever presses first owns until its release.
 */
#include "platform/input/input_service.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace af {

namespace {
constexpr std::array<std::string_view, 8> word_keys = {"space", "up",     "down",   "left",
                                                       "right", "escape", "return", "f1"};
// Slot layout: letters 0 to 25, digits 26 to 35, word keys from 36. key_slot and key_name both
// build on it and must change together, along with key_count, which sizes keys_.
constexpr int letter_count = 26;
constexpr int digit_count = 10;
constexpr std::array<std::string_view, 2> axis_names = {"Horizontal", "Vertical"};

// Letters, digits, then the word keys. A word is told by its first letter before the whole of
// it is compared: the controls look keys up by name many times a frame.
constexpr std::optional<int> key_slot(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return letter_count + (c - '0');
    return std::nullopt;
  }
  // "right" and "return" share a first letter, so only the full comparison settles a match. "up"
  // is entry 1 and gets slot 26 + 10 + 1 = 37.
  for (std::size_t i = 0; i < word_keys.size(); ++i)
    if (!name.empty() && word_keys[i][0] == name[0] && word_keys[i] == name)
      return letter_count + digit_count + static_cast<int>(i);
  return std::nullopt;
}

// The keys that push each axis: positive pair, then negative pair.
struct axis_keys {
  int plus[2];
  int minus[2];
};
// Rows follow the order of axis_names, since key_target indexes this table with the same axis
// number. Dereferencing key_slot in a constant expression makes a misspelt key name fail to
// compile.
constexpr std::array<axis_keys, 2> axis_key_map = {{
    {{*key_slot("right"), *key_slot("d")}, {*key_slot("left"), *key_slot("a")}},
    {{*key_slot("up"), *key_slot("w")}, {*key_slot("down"), *key_slot("s")}},
}};

enum item_kind : std::int64_t { key_item = 1, button_item = 2, touch_item = 3, mouse_item = 4 };
// Packs the kind into the high 32 bits and the index into the low 32, so key 3 and touch 3 stay
// distinct. The cast to unsigned keeps a negative touch id from spreading its sign bits over the
// kind.
std::int64_t item(item_kind kind, int index) {
  return (static_cast<std::int64_t>(kind) << 32) | static_cast<std::uint32_t>(index);
}

bool contains(const std::vector<std::int64_t>& items, std::int64_t i) {
  return std::find(items.begin(), items.end(), i) != items.end();
}

// Rescales the travel beyond the dead zone so that output starts from 0 at its edge instead of
// jumping. With dz 0.19, a v of 0.595 gives 0.405 / 0.81 = 0.5, and -1 stays -1. The divisor stays
// at 0.1 or more because set_dead_zone caps dz at max_dead_zone.
float outside_dead_zone(float v, float dz) {
  if (std::abs(v) <= dz) return 0;
  return std::copysign((std::abs(v) - dz) / (1 - dz), v);
}
}  // namespace

std::optional<int> input_service::key_index(std::string_view name) { return key_slot(name); }

// Inverse of key_slot: index 33 gives digits.substr(7, 1), which is "7". The views point into
// static storage, so they stay valid after the call.
std::string_view input_service::key_name(int index) {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view digits = "0123456789";
  assert(index >= 0 && index < key_count);
  if (index < letter_count) return letters.substr(index, 1);
  if (index < letter_count + digit_count) return digits.substr(index - letter_count, 1);
  return word_keys[index - letter_count - digit_count];
}

std::string_view input_service::axis_name(int index) { return axis_names[index]; }

std::optional<int> input_service::axis_index(std::string_view name) {
  for (std::size_t i = 0; i < axis_names.size(); ++i)
    if (axis_names[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

bool input_service::is_key_name(std::string_view name) { return key_index(name).has_value(); }
bool input_service::is_axis_name(std::string_view name) { return axis_index(name).has_value(); }

// --- reading ---------------------------------------------------------------------------

bool input_service::get_key(std::string_view name) const {
  auto k = key_index(name);
  // With NDEBUG defined the assert vanishes, and the test of k below makes an unknown name read as
  // not held. The other lookups by name follow the same pattern.
  assert(k && "unknown key name");
  return k && keys_[*k].held;
}

bool input_service::get_key_down(std::string_view name) const {
  auto k = key_index(name);
  assert(k && "unknown key name");
  return k && keys_[*k].pressed;
}

bool input_service::get_key_up(std::string_view name) const {
  auto k = key_index(name);
  assert(k && "unknown key name");
  return k && keys_[*k].released;
}

bool input_service::get_joystick_button(int n) const {
  return n >= 0 && n < joystick_button_count && buttons_[n].held;
}

bool input_service::get_joystick_button_down(int n) const {
  return n >= 0 && n < joystick_button_count && buttons_[n].pressed;
}

bool input_service::get_joystick_button_up(int n) const {
  return n >= 0 && n < joystick_button_count && buttons_[n].released;
}

// Reads the running count kept by set_key_or_button instead of scanning the arrays. The mouse
// button is not part of that count, so it is asked separately.
bool input_service::any_key() const { return held_keys_and_buttons_ > 0 || mouse_.held; }

bool input_service::any_key_down() const { return key_or_button_pressed_; }

float input_service::stick_axis(int axis) const {
  return outside_dead_zone(axis == 0 ? stick_.x : stick_.y, dead_zone_[axis]);
}

float input_service::get_axis(std::string_view name) const {
  auto a = axis_index(name);
  assert(a && "unknown axis name");
  if (!a) return 0;
  // Tests whether an override exists, not its value, so an override of 0 pins the axis to 0 even
  // while a key or the stick is pushed.
  if (axis_overrides_[*a]) return *axis_overrides_[*a];
  float stick = stick_axis(*a);
  // The exact comparison works because outside_dead_zone returns exactly 0 inside the dead zone.
  // The clamp is needed since set_stick takes raw values unchecked: 1.2 with dz 0.19 would rescale
  // to about 1.25.
  if (stick != 0) return clamp(stick, -1.0f, 1.0f);
  return key_axes_[*a];
}

void input_service::set_screen_size(int width, int height) {
  screen_width_ = width;
  screen_height_ = height;
  if (observer_)
    observer_->fed({event_kind::screen_size, 0,
                    vec2(static_cast<float>(width), static_cast<float>(height)), std::nullopt});
}

void input_service::set_dead_zone(vec2 zone) {
  dead_zone_ = vec2(clamp(zone.x, 0.0f, max_dead_zone), clamp(zone.y, 0.0f, max_dead_zone));
  if (observer_) observer_->fed({event_kind::dead_zone, 0, dead_zone_, std::nullopt});
}

void input_service::feed(event_kind kind, int index, vec2 position, std::optional<float> value) {
  queue_.push_back({kind, index, position, value});
  // The observer hears of an event when it is fed, even if begin_frame later delays it or it
  // changes nothing. The reference points into queue_, which may reallocate on a later feed, so an
  // observer must copy what it wants to keep.
  if (observer_) observer_->fed(queue_.back());
}

// --- feeding ---------------------------------------------------------------------------

void input_service::key_down(std::string_view name) {
  auto k = key_index(name);
  assert(k && "unknown key name");
  if (k) feed(event_kind::key_down, *k);
}

void input_service::key_up(std::string_view name) {
  auto k = key_index(name);
  assert(k && "unknown key name");
  if (k) feed(event_kind::key_up, *k);
}

void input_service::button_down(int n) {
  if (n >= 0 && n < joystick_button_count) feed(event_kind::button_down, n);
}

void input_service::button_up(int n) {
  if (n >= 0 && n < joystick_button_count) feed(event_kind::button_up, n);
}

void input_service::set_stick(vec2 value) { feed(event_kind::stick, 0, value); }

void input_service::override_axis(std::string_view name, float value) {
  auto a = axis_index(name);
  assert(a && "unknown axis name");
  if (a) feed(event_kind::axis_override, *a, vec2(0), clamp(value, -1.0f, 1.0f));
}

void input_service::clear_axis_override(std::string_view name) {
  auto a = axis_index(name);
  assert(a && "unknown axis name");
  // Leaves value empty, which apply stores as "no override"; the axis then falls back to the stick
  // or the keys.
  if (a) feed(event_kind::axis_override, *a);
}

void input_service::touch_begin(int id, vec2 position) {
  feed(event_kind::touch_begin, id, position);
}
void input_service::touch_move(int id, vec2 position) {
  feed(event_kind::touch_move, id, position);
}
void input_service::touch_end(int id) { feed(event_kind::touch_end, id); }
void input_service::touch_cancel(int id) { feed(event_kind::touch_cancel, id); }
void input_service::mouse_move(vec2 position) {
  // Tracked at feeding time, apart from mouse_position_, which changes only in begin_frame. A
  // press carries no position of its own, so mouse_down needs the latest one fed to place its
  // touch.
  fed_mouse_position_ = position;
  if (mouse_as_touch) {
    // A touch screen has no hover.
    if (fed_mouse_down_) touch_move(mouse_touch_id, position);
  } else
    feed(event_kind::mouse_move, 0, position);
}

void input_service::mouse_down() {
  fed_mouse_down_ = true;
  if (mouse_as_touch)
    touch_begin(mouse_touch_id, fed_mouse_position_);
  else
    feed(event_kind::mouse_down);
}

void input_service::mouse_up() {
  fed_mouse_down_ = false;
  if (mouse_as_touch)
    touch_end(mouse_touch_id);
  else
    feed(event_kind::mouse_up);
}

// --- the frame -------------------------------------------------------------------------

void input_service::begin_frame(double dt) {
  // Comes before any event is applied, so an observer sees the events fed for this frame first and
  // then the frame that takes them up.
  if (observer_) observer_->frame_begun(dt);
  clear_frame_flags();
  // An item (a key, a button, a touch) changes at most once per frame; a second change and
  // everything after it for that item waits for the next frame, keeping their order.
  // The lists keep their room from frame to frame: input comes every frame.
  later_.clear();
  changed_.clear();
  blocked_.clear();
  for (const event& e : queue_) {
    auto it = item_of(e);
    // Feeding down, up, down for one key takes three frames: the first down applies, the up is
    // held back as a second transition, and the last down waits because its item is now blocked.
    // Blocking also stops moves, so a move fed after a held-back touch end cannot overtake it.
    if (it && (contains(blocked_, *it) || (is_transition(e.kind) && contains(changed_, *it)))) {
      later_.push_back(e);
      blocked_.push_back(*it);
      continue;
    }
    // apply runs first so that events without an item still take effect. An event that changed
    // nothing, such as a repeated key down, is not recorded, so a following key up can still apply
    // this frame.
    if (apply(e) && it) changed_.push_back(*it);
  }
  // Held-back events become the head of the next queue, and whatever is fed afterwards lands
  // behind them, which preserves the order. Nothing may be fed while the loop above runs, since it
  // iterates over queue_.
  queue_.swap(later_);
  ramp_key_axes(static_cast<float>(dt));
}

void input_service::clear_frame_flags() {
  // Most frames change no key and no button: their flags are still clear then.
  if (key_or_button_changed_) {
    for (auto& k : keys_) k.pressed = k.released = false;
    for (auto& b : buttons_) b.pressed = b.released = false;
    key_or_button_changed_ = key_or_button_pressed_ = false;
  }
  mouse_.pressed = mouse_.released = false;
  pointer_pressed_ = pointer_released_ = false;
  // Ended and cancelled touches stay listed for the frame in which they finish so the game can see
  // that phase, and are dropped here at the start of the next.
  std::erase_if(touches_, [](const touch& t) {
    return t.phase == touch_phase::ended || t.phase == touch_phase::cancelled;
  });
  for (touch& t : touches_) {
    t.phase = touch_phase::stationary;
    t.delta = vec2(0);
  }
}

std::optional<std::int64_t> input_service::item_of(const event& e) {
  switch (e.kind) {
    case event_kind::key_down:
    case event_kind::key_up:
      return item(key_item, e.index);
    case event_kind::button_down:
    case event_kind::button_up:
      return item(button_item, e.index);
    case event_kind::touch_begin:
    case event_kind::touch_move:
    case event_kind::touch_end:
    case event_kind::touch_cancel:
      return item(touch_item, e.index);
    case event_kind::mouse_move:
    case event_kind::mouse_down:
    case event_kind::mouse_up:
      // Moves and button changes share one item, so with down, up and move fed together the move
      // waits behind the held-back release.
      return item(mouse_item, 0);
    case event_kind::stick:
    case event_kind::axis_override:
    case event_kind::screen_size:
    case event_kind::dead_zone:
      // Without an item these are never held back; if several stick events are queued, the last
      // one decides the frame's value.
      return std::nullopt;
  }
  return std::nullopt;
}

// Tells which events use up an item's one change per frame. Moves do not, so a touch can begin and
// move in the same frame.
bool input_service::is_transition(event_kind k) {
  return k != event_kind::touch_move && k != event_kind::mouse_move && k != event_kind::stick &&
         k != event_kind::axis_override;
}

bool input_service::set_switch(switch_state& s, bool down) {
  // A switch already in the requested state reports no change and raises no flag, so repeated
  // downs do not count as new presses.
  if (s.held == down) return false;
  s.held = down;
  (down ? s.pressed : s.released) = true;
  return true;
}

bool input_service::set_key_or_button(switch_state& s, bool down) {
  if (!set_switch(s, down)) return false;
  // Reached only on a real change of state, which keeps the count equal to the number of held keys
  // and buttons.
  held_keys_and_buttons_ += down ? 1 : -1;
  key_or_button_changed_ = true;
  if (down) key_or_button_pressed_ = true;
  return true;
}

// True when the event changed its item's state.
bool input_service::apply(const event& e) {
  switch (e.kind) {
    case event_kind::key_down:
      return set_key_or_button(keys_[e.index], true);
    case event_kind::key_up:
      return set_key_or_button(keys_[e.index], false);
    case event_kind::button_down:
      return set_key_or_button(buttons_[e.index], true);
    case event_kind::button_up:
      return set_key_or_button(buttons_[e.index], false);
    case event_kind::stick:
      stick_ = e.position;
      return false;
    case event_kind::axis_override:
      axis_overrides_[e.index] = e.value;
      return false;
    case event_kind::touch_begin:
      return begin(e.index, e.position);
    case event_kind::touch_move:
      return move(e.index, e.position);
    case event_kind::touch_end:
      return finish(e.index, touch_phase::ended);
    case event_kind::touch_cancel:
      return finish(e.index, touch_phase::cancelled);
    case event_kind::mouse_move:
      mouse_position_ = e.position;
      // Without a touch driving it, the pointer follows the mouse even when no button is held.
      if (!primary_touch_) pointer_position_ = e.position;
      return false;
    case event_kind::mouse_down:
      return press_mouse();
    case event_kind::mouse_up:
      return release_mouse();
    case event_kind::screen_size:
    case event_kind::dead_zone:
      return false;
  }
  return false;
}

bool input_service::press_mouse() {
  if (!set_switch(mouse_, true)) return false;
  // A pointer released this frame cannot be pressed again in it, so the two flags are never set
  // together. If a touch owns the pointer, the press still shows in mouse_, but primary_mouse_
  // stays false and release_mouse later leaves the pointer alone.
  if (!pointer_held_ && !pointer_released_) {
    primary_mouse_ = true;
    pointer_position_ = mouse_position_;
    pointer_held_ = pointer_pressed_ = true;
  }
  return true;
}

bool input_service::release_mouse() {
  if (!set_switch(mouse_, false)) return false;
  if (primary_mouse_) {
    primary_mouse_ = false;
    pointer_held_ = false;
    pointer_released_ = true;
  }
  return true;
}

touch* input_service::find_touch(int id) {
  for (touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

bool input_service::begin(int id, vec2 position) {
  // A refused touch is dropped, not retried. When an id ends and begins again between two frames,
  // begin_frame delays the second begin until the ended entry has been erased, so this duplicate
  // check does not reject it.
  if (find_touch(id) || touch_count() >= max_touches) return false;
  touches_.push_back({id, position, vec2(0), touch_phase::began});
  // Ownership is decided only here, at the start of a touch: a second finger already down does not
  // take over when the primary one lifts.
  if (!pointer_held_ && !pointer_released_) {
    primary_touch_ = id;
    pointer_position_ = position;
    pointer_held_ = pointer_pressed_ = true;
  }
  return true;
}

bool input_service::move(int id, vec2 position) {
  touch* t = find_touch(id);
  if (!t || t->phase == touch_phase::ended || t->phase == touch_phase::cancelled) return false;
  if (position == t->position) return false;
  // Adds up over the frame: moves from x 200 to 210 and then 220 leave a delta of 20.
  t->delta += position - t->position;
  t->position = position;
  // A touch that began this frame keeps that phase, so the game does not miss its start; the delta
  // still shows the movement.
  if (t->phase != touch_phase::began) t->phase = touch_phase::moved;
  if (primary_touch_ == id) pointer_position_ = position;
  return false;
}

bool input_service::finish(int id, touch_phase how) {
  touch* t = find_touch(id);
  if (!t || t->phase == touch_phase::ended || t->phase == touch_phase::cancelled) return false;
  t->phase = how;
  if (primary_touch_ == id) {
    primary_touch_.reset();
    pointer_held_ = false;
    pointer_released_ = true;
  }
  return true;
}

// Either key of a pair is enough and both together still count once, while opposite directions
// cancel to 0.
float input_service::key_target(int axis) const {
  auto held = [this](int k) { return keys_[k].held; };
  const axis_keys& m = axis_key_map[axis];
  float target = 0;
  if (held(m.plus[0]) || held(m.plus[1])) target += 1;
  if (held(m.minus[0]) || held(m.minus[1])) target -= 1;
  return target;
}

// Runs after the queue is applied, so a key pressed this frame already moves its axis in it.
void input_service::ramp_key_axes(float dt) {
  for (int a = 0; a < axis_count; ++a) {
    float& v = key_axes_[a];
    float target = key_target(a);
    // Reversing snaps through the middle instead of crawling back across it.
    if (target != 0 && v != 0 && (target > 0) != (v > 0)) v = 0;
    // At a dt of 0.02 the step is 3 * 0.02 = 0.06, so a full push takes about a third of a second.
    // On release the target is 0, which skips the snap above and lets the axis glide back at the
    // same rate.
    v = move_towards(v, target, axis_key_rate * dt);
  }
}

}  // namespace af
