#include "platform/ui/ui_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"

namespace af {

namespace {
// A picture off to the side counts this much worse than one straight ahead.
constexpr float sideways_weight = 2.0f;

bool is_clickable(const ui_image& image) {
  const auto& parts = image.object().components();
  return std::any_of(parts.begin(), parts.end(),
                     [](const auto& c) { return c->type().is_button && c->enabled(); });
}

void collect(const scene_object& o, const world& w, std::vector<ui_image*>& out) {
  if (!o.active_self()) return;
  if (auto* image = o.get_component<ui_image>();
      image && image->enabled() && is_clickable(*image) &&
      ui_input::topmost_image(w, image->centre()) == image)
    out.push_back(image);
  for (const scene_object* child : o.children()) collect(*child, w, out);
}

vec2 middle(const ui_image& image) {
  return vec2(image.rect.x + image.rect.z * 0.5f, image.rect.y + image.rect.w * 0.5f);
}

// Reading order, top row first, then left to right; back and close controls come last.
bool reads_before(const ui_image* a, const ui_image* b) {
  const bool back_a = a->object().tag() == ui_focus::back_tag;
  const bool back_b = b->object().tag() == ui_focus::back_tag;
  if (back_a != back_b) return back_b;
  const vec2 pa = middle(*a);
  const vec2 pb = middle(*b);
  return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
}
}  // namespace

std::vector<ui_image*> ui_focus::candidates() const {
  std::vector<ui_image*> out;
  if (own_object_only) {
    collect(object(), world(), out);
    return out;
  }
  for (const scene_object* root : world().roots())
    if (!root->destroyed()) collect(*root, world(), out);
  return out;
}

ui_image* ui_focus::focused() const { return focused_.get(); }

void ui_focus::update() {
  const input_service& in = world().input;
  if (in.pointer_pressed()) {
    navigating_ = false;
    focus(nullptr);
    return;
  }
  const vec2 direction = direction_pressed();
  const bool press = in.get_key_down("return") || in.get_joystick_button_down(pad_press_button);
  const bool back = in.get_key_down("escape") || in.get_joystick_button_down(pad_back_button);
  if (direction != vec2(0) || press || back) navigating_ = true;
  if (!navigating_) return;

  const std::vector<ui_image*> now = candidates();
  // The focused picture went away (its panel closed, or one opened over it): the first one of
  // what is in front takes the focus, so it stays visible.
  if (focused() && std::find(now.begin(), now.end(), focused()) == now.end()) focus(nullptr);
  if (!focused()) {
    if (!now.empty()) focus(*std::min_element(now.begin(), now.end(), reads_before));
    return;  // a press that only brought the focus back does nothing more
  }
  if (direction != vec2(0)) move(direction);
  if (back)
    press_back();
  else if (press)
    ui_input::click(focused()->object());
}

void ui_focus::on_disable() { focus(nullptr); }

vec2 ui_focus::direction_pressed() {
  const input_service& in = world().input;
  if (in.get_key_down("up") || in.get_joystick_button_down(pad_up_button)) return {0, 1};
  if (in.get_key_down("down") || in.get_joystick_button_down(pad_down_button)) return {0, -1};
  if (in.get_key_down("left") || in.get_joystick_button_down(pad_left_button)) return {-1, 0};
  if (in.get_key_down("right") || in.get_joystick_button_down(pad_right_button)) return {1, 0};
  // The stick moves once per push past the threshold; keys ramp the same axes, so they are
  // left out while one is held.
  const bool key_held = in.get_key("up") || in.get_key("down") || in.get_key("left") ||
                        in.get_key("right") || in.get_key("w") || in.get_key("a") ||
                        in.get_key("s") || in.get_key("d");
  const vec2 stick(in.get_axis("Horizontal"), in.get_axis("Vertical"));
  vec2 pushed(0);
  if (!key_held) {
    if (std::fabs(stick.x) >= stick_threshold && std::fabs(last_stick_.x) < stick_threshold)
      pushed = {stick.x > 0 ? 1.0f : -1.0f, 0};
    else if (std::fabs(stick.y) >= stick_threshold && std::fabs(last_stick_.y) < stick_threshold)
      pushed = {0, stick.y > 0 ? 1.0f : -1.0f};
  }
  last_stick_ = stick;
  return pushed;
}

void ui_focus::move(vec2 direction) {
  if (!focused()) return;
  const vec2 from = middle(*focused());
  ui_image* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (ui_image* image : candidates()) {
    if (image == focused()) continue;
    const vec2 d = middle(*image) - from;
    const float ahead = glm::dot(d, direction);
    if (ahead <= 0) continue;
    const float sideways = std::fabs(d.x * direction.y - d.y * direction.x);
    const float score = ahead + sideways_weight * sideways;
    if (score < best_score) {
      best_score = score;
      best = image;
    }
  }
  if (best) focus(best);
}

void ui_focus::focus(ui_image* image) {
  if (ui_image* old = focused()) old->colour = focused_colour_;
  focused_ = image;
  if (!image) return;
  focused_colour_ = image->colour;
  image->colour = focus_colour;
}

void ui_focus::press_back() {
  std::vector<ui_image*> backs;
  for (ui_image* image : candidates())
    if (image->object().tag() == back_tag) backs.push_back(image);
  if (backs.empty()) return;
  // The panel in front was made last.
  ui_image* front = *std::max_element(backs.begin(), backs.end(), [](ui_image* a, ui_image* b) {
    return a->object().serial() < b->object().serial();
  });
  ui_input::click(front->object());
}

}  // namespace af
