#pragma once
// What every message the game prints about bad input must be: one line of at most a few hundred
// bytes (names and quoted excerpts), never the input itself.
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace fuzz_rules {

inline void check_message(std::string_view message, std::size_t max_bytes) {
  if (message.size() > max_bytes || message.find('\n') != std::string_view::npos ||
      message.find('\0') != std::string_view::npos)
    std::abort();
}

}  // namespace fuzz_rules
