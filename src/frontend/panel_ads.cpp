/*
 * Compares the names of a pressed button and its target with a small table and, on a match, asks
 * AndroidTool for an advert before the panel switches.
 */
#include "frontend/panel_ads.h"

#include <array>
#include <utility>

#include "platform/core/scene_object.h"
#include "platform/ui/ui_activate_button.h"
#include "services/AndroidTool.h"

namespace af {

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> advert_pairs = {{
    {"start", "start"},
    {"upgrade_button", "upgrade_bar"},
    {"mission_button", "stage"},
}};
}  // namespace

// Both names of one pair must match: "upgrade_button" with "stage" gives false.
bool panel_wants_interstitial(std::string_view button, std::string_view target) {
  for (const auto& [b, t] : advert_pairs)
    if (b == button && t == target) return true;
  return false;
}

void install_panel_ads() {
  // before_switch is one static slot, so this assignment replaces a hook set earlier.
  ui_activate_button::before_switch = [](scene_object& button, scene_object& target) {
    if (panel_wants_interstitial(button.name(), target.name()) && button.world())
      AndroidTool::single(*button.world()).Ad2Func();
  };
}

}  // namespace af
