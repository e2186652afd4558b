#pragma once
// Scripted input for headless runs and tests: timed lines fed to the world's input service as
// time passes. One line each ('#' starts a comment, blank lines are fine), times in seconds of
// unscaled time since the start (headless: the sum of frame durations), which runs on while the
// game is paused, never decreasing:
//
//   0.5 key down j            0.7 key up j
//   1   button down 3         1.2 button up 3
//   2   axis Horizontal -0.5  4   axis Horizontal none
//   3   touch begin 0 200 300   3.1 touch move 0 220 300   3.5 touch end 0   (or cancel 0)
//   6   click start_button    (press and release at the centre of that object's ui_image)
//   7   mouse move 640 360    7.1 mouse down   7.2 mouse up
//   8   stick 0.5 -1          (the game pad's left stick, raw, x and y)
//   0   screen 1280 720       0   deadzone 0.19 0.19   (per stick axis)
//   0   frame 0.02            (from this time on every frame lasts 0.02 s)
//   42  end                   (the run ends with the frame that reaches this time)
//
// Recordings (--record) are made of these lines. Frame lines and the end line are not fed:
// the headless loop asks frame_duration before each frame (a script without frame lines
// leaves it to --dt) and stops once ended says so.
//
// Every line whose time has come is fed in the frame's before_frame, so the game sees it in
// that same frame, as it would a device event polled then. A click waits until the click before
// it has been handled, so a click may target a button that the previous click showed. The whole
// file is checked before anything is fed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace af {

class input_script_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class input_script : public world_system {
 public:
  // Throw input_script_error naming the file (`origin`), the line and the fault.
  static input_script from_file(const std::filesystem::path& file);
  static input_script parse(const std::string& text, const std::string& origin);

  static constexpr double min_frame_seconds = 0.001;
  static constexpr double max_frame_seconds = 1;

  void before_frame(af::world& w) override;
  // The duration of the frame that starts at unscaled time `now`, if the script sets one.
  // Called once per frame with growing times.
  std::optional<double> frame_duration(double now);
  bool ended(double now) const;
  bool has_end() const { return end_time_.has_value(); }
  // Ends the script with the frame that reaches its last line; returns that line's time.
  double end_at_last_line();

 private:
  struct line {
    double time;
    std::function<void(af::world&)> feed;
    bool click = false;
  };
  input_script() = default;

  struct frame_line {
    double time;
    double seconds;
  };
  std::vector<line> lines_;
  std::vector<frame_line> frames_;
  std::size_t next_frame_ = 0;
  std::optional<double> end_time_;
  double last_time_ = 0;
  std::size_t next_ = 0;
  std::uint64_t clicks_free_at_frame_ = 0;  // the frame after the last click's release
};

}  // namespace af
