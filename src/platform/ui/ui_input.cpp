/*
 * Turns presses, releases and keys into on_click calls. after_input takes the mouse first, then
 * touches, then keyed buttons. A press stores the handle of the picture under it in presses_, and
 * the release with the same id clicks only if that picture still exists and is again the clickable
 * one under the point. Clicks end in click, whose handlers may change the scene, so pictures and
 * components are kept as handles and looked up again before use.
 */
#include "platform/ui/ui_input.h"

#include <algorithm>

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"

namespace af {

namespace {
// Layer 1 with serial 3 beats layer 0 with serial 9; on equal layers serial 9 beats 3. Equal
// serials mean the same object, where <= lets the later picture replace the earlier.
void collect_topmost(const scene_object& o, vec2 point, ui_image*& best) {
  if (!o.active_self()) return;
  for (auto& c : o.components()) {
    // The exact type match is what makes the static_cast below valid.
    if (&c->type() != &component_type_of<ui_image>() || !c->enabled()) continue;
    auto* image = static_cast<ui_image*>(c.get());
    if (!image->takes_click(point)) continue;
    // A higher layer, then later-created objects lie on top; on one object, the later picture.
    if (!best || best->layer < image->layer ||
        (best->layer == image->layer && best->object().serial() <= o.serial()))
      best = image;
  }
  for (const scene_object* ch : o.children()) collect_topmost(*ch, point, best);
}
}  // namespace

ui_image* ui_input::topmost_image(const af::world& w, vec2 point) {
  ui_image* best = nullptr;
  for (const scene_object* r : w.roots())
    if (!r->destroyed()) collect_topmost(*r, point, best);
  return best;
}

ui_image* ui_input::clickable_at(const af::world& w, vec2 point) const {
  ui_image* image = topmost_image(w, point);
  if (!image) return nullptr;
  const auto& parts = image->object().components();
  const bool clickable = std::any_of(parts.begin(), parts.end(), [](const auto& c) {
    return c->type().is_button && c->enabled();
  });
  return clickable ? image : nullptr;
}

void ui_input::click(scene_object& o) {
  // An on_click may destroy components, even this object, so the list is taken as handles first
  // and o is not touched once the calls begin.
  std::vector<raw_handle> receivers;
  for (auto& c : o.components()) receivers.push_back(c->handle());
  for (raw_handle h : receivers) {
    auto* c = static_cast<component*>(handle_table::lookup(h));
    if (c && c->active_and_enabled()) c->on_click();
  }
}

void ui_input::press(const af::world& w, int id, vec2 point) {
  if (ui_image* image = clickable_at(w, point)) presses_.emplace_back(id, image->handle());
}

void ui_input::release(const af::world& w, int id, vec2 point, bool ended) {
  auto press =
      std::find_if(presses_.begin(), presses_.end(), [&](const auto& p) { return p.first == id; });
  if (press == presses_.end()) return;
  auto* pressed = static_cast<component*>(handle_table::lookup(press->second));
  // Erased before the click and whatever the outcome, so a cancelled touch or a release elsewhere
  // leaves no press behind.
  presses_.erase(press);
  if (ended && pressed && clickable_at(w, point) == pressed) click(pressed->object());
}

namespace {
void collect_keyed(const scene_object& o, const input_service& in, std::vector<raw_handle>& out) {
  if (!o.active_self()) return;
  auto* b = o.get_component<ui_button>();
  auto* image = o.get_component<ui_image>();
  const bool pressed = b && ((!b->key.empty() && in.get_key_down(b->key)) ||
                             (b->pad_button >= 0 && in.get_joystick_button_down(b->pad_button)));
  if (pressed && b->enabled() && image && image->enabled()) out.push_back(image->handle());
  for (const scene_object* ch : o.children()) collect_keyed(*ch, in, out);
}
}  // namespace

void ui_input::click_keyed_buttons(af::world& w) const {
  // Walking every object for keyed buttons is worth it only in a frame where a key went down.
  if (!w.input.any_key_down()) return;
  // Gathered before any click, so handlers cannot alter the tree while it is being walked.
  std::vector<raw_handle> due;
  for (const scene_object* r : w.roots())
    if (!r->destroyed()) collect_keyed(*r, w.input, due);
  for (raw_handle h : due)
    if (auto* image = static_cast<component*>(handle_table::lookup(h))) click(image->object());
}

void ui_input::after_input(af::world& w) {
  if (!enabled) {
    presses_.clear();
    return;
  }
  const input_service& in = w.input;
  // Press comes before release, so a click that begins and ends within one frame still counts.
  if (in.mouse_pressed()) press(w, mouse_press, in.mouse_position());
  if (in.mouse_released()) release(w, mouse_press, in.mouse_position(), true);
  for (const touch& t : in.touches()) {
    if (t.phase == touch_phase::began)
      press(w, t.id, t.position);
    else if (t.phase == touch_phase::ended || t.phase == touch_phase::cancelled)
      release(w, t.id, t.position, t.phase == touch_phase::ended);
  }
  click_keyed_buttons(w);
}

}  // namespace af
