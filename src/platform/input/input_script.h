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
//
// Every line whose time has come is fed in the frame's before_frame, so the game sees it in
// that same frame, as it would a device event polled then. A click waits until the click before
// it has been handled, so a click may target a button that the previous click showed. The whole
// file is checked before anything is fed.
#include <cstdint>
#include <filesystem>
#include <functional>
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

  void before_frame(af::world& w) override;

 private:
  struct line {
    double time;
    std::function<void(af::world&)> feed;
    bool click = false;
  };
  input_script() = default;

  std::vector<line> lines_;
  std::size_t next_ = 0;
  std::uint64_t clicks_free_at_frame_ = 0;  // the frame after the last click's release
};

}  // namespace af
