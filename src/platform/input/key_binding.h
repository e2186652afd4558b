#pragma once
#include <string>

namespace af {

// A keyboard key by the settings' name ("J", "Space", "Left Shift") and the input key it presses.
struct key_binding {
  std::string keyboard_key;
  std::string input_key;
};

}  // namespace af
