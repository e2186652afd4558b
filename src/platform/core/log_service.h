#pragma once
// The engine's log: diagnostic lines go here, never to the player. Tests capture the lines.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace af {

class log_service {
 public:
  enum class level { info, warning, error };
  ~log_service();
  void info(std::string_view line) { write(level::info, line); }
  void warning(std::string_view line) { write(level::warning, line); }
  void error(std::string_view line) { write(level::error, line); }
  void write(level l, std::string_view line);

  // Appends to this file from now on; false when it cannot be opened.
  bool open_file(const std::string& path);
  // A line did not reach the file whole (a full disk): the file is no longer the run's log.
  bool file_failed() const { return file_failed_; }
  bool echo_to_stderr = false;
  bool capture = false;
  std::vector<std::string> captured;
  bool contains(std::string_view text) const;

 private:
  std::FILE* file_ = nullptr;
  bool file_failed_ = false;
};

}  // namespace af
