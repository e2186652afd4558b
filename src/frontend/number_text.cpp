#include "frontend/number_text.h"

#include <cmath>
#include <cstdint>

namespace af {

std::string fixed_text(float value, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // std::round takes halves away from zero; printf would take them to even.
  const double scaled = std::round(static_cast<double>(value) * scale);
  const bool negative = scaled < 0;
  // Far beyond any stat; keeps the conversion defined for values from broken content.
  constexpr double largest = 1e18;
  const auto units = static_cast<std::uint64_t>(std::fmin(std::fabs(scaled), largest));
  const auto whole_scale = static_cast<std::uint64_t>(scale);
  std::string text = std::to_string(units / whole_scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(units % whole_scale);
    text += "." + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return negative ? "-" + text : text;
}

}  // namespace af
