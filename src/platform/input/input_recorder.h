#pragma once
// Writes what the input service is fed, as an input script (input_script.h) that replays the
// run: every event at the unscaled time of the frame that takes it in, the frame durations
// (a line whenever they change), the screen size and stick dead zone as the first frame found
// them, and an end line after the last frame. Numbers are written so they read back exactly,
// so a replay sums the same frame durations and feeds each event in the same frame.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/time_service.h"
#include "platform/input/input_service.h"

namespace af {

class input_recorder_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class input_recorder : public input_observer {
 public:
  // `header` lines are written first as comments. Throws input_recorder_error naming the file
  // when it cannot be written.
  input_recorder(const std::filesystem::path& file, const std::vector<std::string>& header,
                 const input_service& in, const time_service& time);
  ~input_recorder() override;
  input_recorder(const input_recorder&) = delete;
  input_recorder& operator=(const input_recorder&) = delete;

  void fed(const input_event& e) override;
  void frame_begun(double dt) override;
  // The end line, after the run's last frame; false when the file could not be written.
  bool finish();
  // A line did not reach the file whole (a full disk): the recording no longer replays the run.
  bool failed() const { return failed_; }

  // One event as a script line's action ("key down j", "touch move 0 10 20").
  static std::string action_text(const input_event& e);

 private:
  void write_line(double time, const std::string& action);

  std::filesystem::path file_;
  std::FILE* out_ = nullptr;
  const input_service& in_;
  const time_service& time_;
  std::vector<input_event> pending_;
  vec2 stick_{0};             // the stick as the recording last set it
  double frame_start_ = 0;    // unscaled time when the coming frame starts
  double frame_seconds_ = 0;  // the last duration written; 0: none yet
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace af
