#pragma once
// Number text without the locale, the same in every build: std::from_chars / std::to_chars for
// integers, our own for floating point (the browser's standard library has none for it). Reads
// and writes exactly what the standard ones do for the texts the game meets.
#include <charconv>
#include <concepts>
#include <system_error>

namespace af {

template <std::integral N>
std::from_chars_result from_chars(const char* first, const char* last, N& value) {
  return std::from_chars(first, last, value);
}
// A decimal number, "inf" or "nan" as std::from_chars reads them (chars_format::general): no
// leading space or '+', no hexadecimal. Out of range leaves `value` alone.
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);

template <std::integral N>
std::to_chars_result to_chars(char* first, char* last, N value) {
  return std::to_chars(first, last, value);
}
// The shortest text that reads back as the same number, in fixed or scientific notation,
// whichever is shorter (fixed on a tie).
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value);

}  // namespace af
