/*
 * Checks the translation from the settings' key names to the browser's key codes, where an empty
 * result means that the name has no code.
 */
#include "platform/input/dom_key_code.h"

#include <gtest/gtest.h>

#include "settings.h"

namespace af {
namespace {

// A key the settings accept but the page cannot bind would stop the page at its start.
TEST(dom_key_code, every_key_the_settings_accept_has_a_browser_code) {
  std::vector<std::string> names = named_keyboard_keys();
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (const std::string& n : names) EXPECT_NE(dom_key_code(n), "") << n;
}

TEST(dom_key_code, names_the_physical_keys_as_the_browser_does) {
  const std::pair<const char*, const char*> cases[] = {
      {"J", "KeyJ"},          {"7", "Digit7"},         {"Space", "Space"},
      {"Return", "Enter"},    {"Up", "ArrowUp"},       {"Left Shift", "ShiftLeft"},
      {"Right Ctrl", "ControlRight"}, {"F12", "F12"}, {"j", "KeyJ"},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(dom_key_code(name), code) << name;
}

// F0 and F13 lie just outside the function keys, and the whole name must match, so F1x fails.
// Shift needs its side, as in Left Shift.
TEST(dom_key_code, knows_nothing_else) {
  for (const char* name : {"", "F0", "F13", "F1x", "Hyper", "é", "Shift"})
    EXPECT_EQ(dom_key_code(name), "") << name;
}

}  // namespace
}  // namespace af
