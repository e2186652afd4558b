/*
 * Remembers what a device has pressed so that the input service sees one down and one up per
 * press. key, button and mouse compare the new state with the remembered one and pass on only a
 * change. finger just hands out touch ids, and its caller feeds the touches; focus_lost goes
 * through all these records to let everything go.
 */
#include "platform/input/held_inputs.h"

#include <algorithm>

namespace af {

namespace {
template <class T>
bool holds(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

void held_inputs::key(input_service& in, const std::string& name, bool down) {
  // Drops a repeated press, and also a release with no press on record, such as the real key up
  // that follows focus_lost.
  if (down == holds(keys_, name)) return;
  if (down) {
    keys_.push_back(name);
    in.key_down(name);
  } else {
    std::erase(keys_, name);
    in.key_up(name);
  }
}

void held_inputs::button(input_service& in, int n, bool down) {
  if (down == holds(buttons_, n)) return;
  if (down) {
    buttons_.push_back(n);
    in.button_down(n);
  } else {
    std::erase(buttons_, n);
    in.button_up(n);
  }
}

void held_inputs::release_buttons(input_service& in) {
  for (int b : buttons_) in.button_up(b);
  buttons_.clear();
}

void held_inputs::mouse(input_service& in, bool down) {
  if (down == mouse_) return;
  mouse_ = down;
  if (down)
    in.mouse_down();
  else
    in.mouse_up();
}

int held_inputs::finger(std::int64_t platform_id, bool take, const input_service& in) {
  // A finger already known keeps its id whatever `take` says.
  for (const auto& [f, id] : fingers_)
    if (f == platform_id) return id;
  // A finger beyond the most the game takes (the mouse fed as a touch is one of them) gets no
  // id: it is ignored until it lifts, and a recording never holds more than a script may.
  const int room = input_service::max_touches - (in.mouse_as_touch ? 1 : 0);
  if (!take || static_cast<int>(fingers_.size()) >= room) return -1;
  auto used = [&](int n) {
    return std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& p) { return p.second == n; });
  };
  // With ids 0 and 2 in use the next finger gets 1, unless the mouse is fed as a touch under that
  // id.
  int id = 0;
  while (used(id) || (in.mouse_as_touch && id == input_service::mouse_touch_id)) ++id;
  fingers_.emplace_back(platform_id, id);
  return id;
}

void held_inputs::finger_lifted(std::int64_t platform_id) {
  // This only frees the id. The caller has to feed the touch's end itself, with the id it got from
  // finger beforehand.
  std::erase_if(fingers_, [&](const auto& f) { return f.first == platform_id; });
}

void held_inputs::focus_lost(input_service& in, bool stick_moved) {
  for (const std::string& k : keys_) in.key_up(k);
  keys_.clear();
  release_buttons(in);
  if (stick_moved) in.set_stick(vec2(0));
  for (const auto& [f, id] : fingers_) in.touch_cancel(id);
  fingers_.clear();
  mouse(in, false);
  // Comes after the releases, so it is a fresh press even if this key was held. It goes straight
  // to the service, which leaves keys_ empty.
  in.key_down(focus_lost_key);
  in.key_up(focus_lost_key);
}

}  // namespace af
