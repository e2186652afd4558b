/*
 * Turns the key settings into lines of text once, at construction, and on each press of the toggle
 * key builds or destroys a panel that shows them. The panel's handle is the only record of whether
 * it is shown, so there is no separate flag to keep in step.
 */
#include "controls_overlay.h"

#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"

namespace af {

namespace {
// On the 1280 x 720 reference screen.
constexpr vec4 panel_rect{290, 160, 700, 505};
constexpr vec4 panel_colour{0, 0, 0, 0.8f};
// A panel in front, like the menus' own: the screen behind is dimmed and takes no clicks.
constexpr float dim_behind = 0.6f;
// The title's height; y grows upwards, so line i lies 28 * i below it and the first key line is at
// 607.
constexpr float first_line_y = 635;
constexpr float line_step = 28;
constexpr float title_size = 30;
constexpr float line_size = 21;
constexpr vec4 title_colour{1, 0.85f, 0.3f, 1};

std::string joined(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += (s.empty() ? "" : " / ") + k;
  return s.empty() ? "(no key)" : s;
}
}  // namespace

// Later changes to the settings do not reach these lines, so the settings must be loaded before
// the overlay is made.
controls_overlay::controls_overlay(const settings& s) {
  lines_.push_back("CONTROLS");
  for (std::size_t i = 0; i < key_actions.size(); ++i)
    lines_.push_back(joined(s.keys[i]) + ": " + std::string(key_actions[i].what));
  lines_.push_back("Pad: A sniper mode, B gun, Y shotgun + missile, Start boost");
  lines_.push_back("Pad: left stick steers");
  lines_.push_back("Mouse: clicks the buttons on screen");
  lines_.push_back("Touch: left half steers, right half boosts, buttons fire");
}

void controls_overlay::after_input(world& w) {
  if (!w.input.get_key_down(toggle_key)) return;
  // If a scene load took the panel, the handle gives null and this press shows a new one.
  if (scene_object* p = panel_.get()) {
    w.destroy(p);
    panel_ = object_ref();
    return;
  }
  show(w);
}

void controls_overlay::show(world& w) {
  scene_object* panel = w.create_object(object_name);
  auto* image = panel->add_component<ui_image>();
  image->rect = panel_rect;
  image->colour = panel_colour;
  image->dim_behind = dim_behind;
  const float centre_x = panel_rect.x + panel_rect.z / 2;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto* label = w.create_object("line", panel)->add_component<ui_label>();
    label->text = lines_[i];
    label->position = vec2(centre_x, first_line_y - line_step * static_cast<float>(i));
    label->font_size = i == 0 ? title_size : line_size;
    if (i == 0) label->colour = title_colour;
  }
  panel_ = panel;
}

}  // namespace af
