#pragma once
// `--report-every S`: every S seconds of game time one JSON line on stdout with the window's
// frame count, the median and longest frame's wall time, resident memory and live objects; the
// long-run checks read cost and memory over hours from these.
#include <vector>

#include "platform/core/world.h"

namespace af {

class frame_report {
 public:
  explicit frame_report(double every_seconds) : every_(every_seconds), next_(every_seconds) {}
  // After each frame, with the wall time it took.
  void frame(const world& w, double wall_seconds);

 private:
  double every_;
  double next_;
  std::vector<double> costs_;
};

}  // namespace af
