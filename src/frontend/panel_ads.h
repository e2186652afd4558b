#pragma once
// Three of the menu's panel switches show an interstitial advert before the panel opens: the
// start panel's own button, the upgrade panel's button and the stage screen's button.
#include <string_view>

namespace af {

// By the names of the button's object and its target's object.
bool panel_wants_interstitial(std::string_view button, std::string_view target);

// Hooks the rule into every ui_activate_button of the game.
void install_panel_ads();

}  // namespace af
