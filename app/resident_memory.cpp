/*
 * Finds the VmRSS line in Linux's /proc/self/status and parses its number; an unopened file or
 * absent line gives 0.
 */
#include "resident_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace af {

std::int64_t resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmRSS:")) continue;
    std::istringstream fields(line.substr(6));
    std::int64_t kib = 0;
    fields >> kib;
    return kib;
  }
  return 0;
}

}  // namespace af
