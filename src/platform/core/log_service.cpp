/*
 * Sends each line to the captured list, an appended file and stderr, as the settings ask.
 */
#include "platform/core/log_service.h"

namespace af {

log_service::~log_service() {
  if (file_) std::fclose(file_);
}

void log_service::write(level l, std::string_view line) {
  static constexpr const char* prefix[] = {"", "warning: ", "error: "};
  std::string text = prefix[static_cast<int>(l)] + std::string(line);
  if (capture) captured.push_back(text);
  if (file_) {
    if (std::fprintf(file_, "%s\n", text.c_str()) < 0 || std::fflush(file_) != 0)
      file_failed_ = true;
  }
  // An error with neither file nor capture to hold it still reaches stderr.
  if (echo_to_stderr || (l == level::error && !file_ && !capture))
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool log_service::open_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  // The old file is closed only once the new one is open, so a failed call leaves logging as it
  // was.
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

bool log_service::contains(std::string_view text) const {
  for (auto& l : captured)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace af
