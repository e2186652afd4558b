/*
 * Translates a key name from the settings into the browser's code by its shape: single letters and
 * digits are computed, F1 to F12 pass through unchanged, and other names are looked up in a table.
 */
#include "platform/input/dom_key_code.h"

#include <algorithm>

namespace af {

namespace {
struct named_code {
  const char* name;
  const char* code;
};
constexpr named_code named_codes[] = {
    {"Space", "Space"},
    {"Return", "Enter"},
    {"Escape", "Escape"},
    {"Tab", "Tab"},
    {"Backspace", "Backspace"},
    {"Up", "ArrowUp"},
    {"Down", "ArrowDown"},
    {"Left", "ArrowLeft"},
    {"Right", "ArrowRight"},
    {"Left Shift", "ShiftLeft"},
    {"Right Shift", "ShiftRight"},
    {"Left Ctrl", "ControlLeft"},
    {"Right Ctrl", "ControlRight"},
    {"Left Alt", "AltLeft"},
    {"Right Alt", "AltRight"},
};
constexpr int function_keys = 12;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string dom_key_code(const std::string& keyboard_key) {
  if (keyboard_key.size() == 1) {
    const char c = keyboard_key[0];
    if (c >= 'A' && c <= 'Z') return std::string("Key") + c;
    // Both cases give the same code: 'j' - 'a' + 'A' is 'J', so "j" and "J" are both "KeyJ".
    if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
    if (is_digit(c)) return std::string("Digit") + c;
  }
  // At most two digits reach std::stoi, so it can neither throw nor overflow. "F0" and "F13" have
  // the right shape but fail the range test and end up empty.
  if (keyboard_key.size() >= 2 && keyboard_key.size() <= 3 && keyboard_key[0] == 'F' &&
      std::all_of(keyboard_key.begin() + 1, keyboard_key.end(), is_digit)) {
    const int n = std::stoi(keyboard_key.substr(1));
    if (n >= 1 && n <= function_keys) return keyboard_key;
  }
  // The match is exact, case included. A single character such as "-" also gets here and finds
  // nothing.
  for (const named_code& n : named_codes)
    if (keyboard_key == n.name) return n.code;
  return {};
}

}  // namespace af
