#pragma once
// Checks on captured log lines after text from outside went through them.
#include <algorithm>
#include <string>

#include "platform/core/log_service.h"

namespace af::test {

// The first captured line holding a control character or longer than max_bytes; empty when
// every line is one short line of the log.
inline std::string unclean_log_line(const log_service& log, std::size_t max_bytes) {
  for (const std::string& line : log.captured) {
    const bool control = std::any_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (control || line.size() > max_bytes) return line.substr(0, 200);
  }
  return {};
}

}  // namespace af::test
