#pragma once
// `--report-every S`: every S seconds of game time one JSON line on stdout with the window's
// frame count, the median and longest frame's wall time, the median frame's processor time
// (which other processes on the machine do not inflate), resident memory and live objects; the
// long-run checks read cost and memory over hours from these.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/core/world.h"

namespace af {

class frame_report {
 public:
  explicit frame_report(double every_seconds) : every_(every_seconds), next_(every_seconds) {}
  void begin_frame();
  void end_frame(const world& w);

 private:
  double every_;
  double next_;
  std::chrono::steady_clock::time_point wall_started_;
  std::int64_t cpu_started_ = 0;  // the main thread's processor time, nanoseconds
  std::vector<double> wall_us_;
  std::vector<double> cpu_us_;
};

}  // namespace af
