/*
 * Builds a printable quote byte by byte, escaping as it goes.
 */
#include "platform/core/text_excerpt.h"

#include <cstdio>
#include <cstring>

namespace af {

std::string text_excerpt(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char shown[5] = {static_cast<char>(c), '\0'};
    if (c < 0x20 || c >= 0x7f || c == '\\') std::snprintf(shown, sizeof shown, "\\x%02x", c);
    // The limit leaves out the dots: at 40, the result can reach 43 bytes.
    if (out.size() + std::strlen(shown) > max_bytes) return out + "...";
    out += shown;
  }
  return out;
}

}  // namespace af
