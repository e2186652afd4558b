/*
 * Reads and writes floating-point text with the C library's strtof, strtod and snprintf, wrapped
 * to behave like the standard from_chars and to_chars. Reading first finds where the number ends
 * by its own scan, then converts just that part. Writing tries growing digit counts until the text
 * reads back as the same value, then lays those digits out in fixed and scientific form and keeps
 * the shorter.
 */
#include "platform/core/char_conv.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace af {

namespace {
// `word` must be in lower case, since only the text's letters are lowered. The length is checked
// first, as the range has no terminating zero.
bool starts_with_word(const char* p, const char* last, const char* word) {
  std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(last - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  return true;
}

const char* skip_digits(const char* p, const char* last) {
  while (p != last && *p >= '0' && *p <= '9') ++p;
  return p;
}

// The end of the longest number text at `p`, or `p` when there is none.
const char* number_end(const char* p, const char* last) {
  if (starts_with_word(p, last, "infinity")) return p + 8;
  if (starts_with_word(p, last, "inf")) return p + 3;
  if (starts_with_word(p, last, "nan")) {
    const char* q = p + 3;
    if (q == last || *q != '(') return q;
    const char* r = q + 1;
    while (r != last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
    // "nan(abc)" is taken whole; if the bracket is not closed, only "nan" counts.
    return r != last && *r == ')' ? r + 1 : q;
  }
  const char* whole = skip_digits(p, last);
  const char* q = whole;
  if (q != last && *q == '.') q = skip_digits(q + 1, last);
  // No digit on either side of the point: "" and "." are no numbers, while ".5" and "5." are.
  if (whole == p && q - p <= 1) return p;
  if (q != last && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    const char* digits_end = skip_digits(e, last);
    // An exponent counts only with at least one digit: "1e+" ends after the "1", and the rest is
    // left to the caller.
    if (digits_end != e) q = digits_end;
  }
  return q;
}

template <class F>
F parse(const char* text, char** end) {
  if constexpr (std::is_same_v<F, float>)
    return std::strtof(text, end);
  else
    return std::strtod(text, end);
}

template <class F>
std::from_chars_result read_float(const char* first, const char* last, F& value) {
  // The minus is stepped over only for the scan; the conversion below starts at `first` and so
  // keeps the sign. A lone "-" is invalid, with the position back at `first`.
  const char* body = first != last && *first == '-' ? first + 1 : first;
  const char* end = number_end(body, last);
  if (end == body) return {first, std::errc::invalid_argument};
  // strtof and strtod need a terminating zero, which the caller's range need not have.
  std::string text(first, end);
  errno = 0;
  F v = parse<F>(text.c_str(), nullptr);
  // Too large, or so small that nothing of it is left (the standard reader says so too).
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

template <class F>
std::string shortest_scientific(F value) {
  char buffer[64];
  // max_digits10, 9 for float and 17 for double, is enough to tell every value apart, so the loop
  // ends there without a comparison.
  constexpr int most = std::numeric_limits<F>::max_digits10;
  for (int digits = 1;; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
    if (digits == most || parse<F>(buffer, nullptr) == value) return buffer;
  }
}

// The shortest digits of a positive finite number as fixed and scientific texts; the shorter
// wins. A whole number in fixed notation shows all its digits, as printf does.
template <class F>
std::string shortest_of(F value) {
  std::string scientific = shortest_scientific(value);
  std::size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, 1);
  // With a single digit there is no point, 'e' stands at index 1 and nothing more is to be taken.
  if (e > 1) digits += scientific.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = std::atoi(scientific.c_str() + e + 1);
  int count = static_cast<int>(digits.size());

  std::string fixed;
  if (exponent >= count - 1) {
    // Room for the largest double, whose whole part has 309 digits.
    char whole[512];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(value));
    fixed = whole;
  }
  else if (exponent >= 0)
    fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  else
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;

  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  std::string sci = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + exponent_text;
  return sci.size() < fixed.size() ? sci : fixed;
}

template <class F>
std::to_chars_result write_float(char* first, char* last, F value) {
  // signbit rather than a comparison with zero, so negative zero comes out as "-0".
  std::string text = std::signbit(value) ? "-" : "";
  if (std::isnan(value))
    text += "nan";
  else if (std::isinf(value))
    text += "inf";
  else if (value == 0)
    text += "0";
  else
    text += shortest_of(std::fabs(value));
  // When the text does not fit, nothing is written. When it does, no terminating zero follows it;
  // the returned pointer marks the end.
  if (static_cast<std::size_t>(last - first) < text.size())
    return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}
}  // namespace

std::from_chars_result from_chars(const char* first, const char* last, float& value) {
  return read_float(first, last, value);
}

std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return read_float(first, last, value);
}

std::to_chars_result to_chars(char* first, char* last, float value) {
  return write_float(first, last, value);
}

std::to_chars_result to_chars(char* first, char* last, double value) {
  return write_float(first, last, value);
}

}  // namespace af
