#pragma once
// The browser's name of a physical key (KeyboardEvent.code) for a key as the settings name it:
// "J" is "KeyJ", "7" is "Digit7", "Left Shift" is "ShiftLeft", "F5" is "F5".
#include <string>

namespace af {

// Empty for a name it does not know.
std::string dom_key_code(const std::string& keyboard_key);

}  // namespace af
