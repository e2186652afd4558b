#include "platform/ui/ui_input.h"

#include <algorithm>

#include "platform/ui/ui_image.h"

namespace af {

namespace {
void collect_topmost(const scene_object& o, vec2 point, ui_image*& best) {
  if (!o.active_self()) return;
  for (auto& c : o.components()) {
    if (&c->type() != &component_type_of<ui_image>() || !c->enabled()) continue;
    auto* image = static_cast<ui_image*>(c.get());
    if (!image->hit_test(point)) continue;
    // Later-created objects lie on top; on one object, the later picture.
    if (!best || best->object().serial() <= o.serial()) best = image;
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
  std::vector<raw_handle> receivers;
  for (auto& c : o.components()) receivers.push_back(c->handle());
  for (raw_handle h : receivers) {
    auto* c = static_cast<component*>(handle_table::lookup(h));
    if (c && c->active_and_enabled()) c->on_click();
  }
}

void ui_input::after_input(af::world& w) {
  if (!enabled) {
    presses_.clear();
    return;
  }
  for (const touch& t : w.input.touches()) {
    if (t.phase == touch_phase::began) {
      if (ui_image* image = clickable_at(w, t.position))
        presses_.emplace_back(t.id, image->handle());
      continue;
    }
    if (t.phase != touch_phase::ended && t.phase != touch_phase::cancelled) continue;
    auto press = std::find_if(presses_.begin(), presses_.end(),
                              [&](const auto& p) { return p.first == t.id; });
    if (press == presses_.end()) continue;
    auto* pressed = static_cast<component*>(handle_table::lookup(press->second));
    presses_.erase(press);
    if (t.phase == touch_phase::ended && pressed && clickable_at(w, t.position) == pressed)
      click(pressed->object());
  }
}

}  // namespace af
