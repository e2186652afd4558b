#pragma once
// Numbers as the menu's labels write them.
#include <string>

namespace af {

// Fixed point with exactly `decimals` digits after the point, halves rounded away from zero
// (262.5 with 0 decimals is "263").
std::string fixed_text(float value, int decimals);

}  // namespace af
