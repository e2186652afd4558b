#include "frame_report.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "resident_memory.h"

namespace af {

namespace {
constexpr double microseconds_per_second = 1e6;
constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact
}  // namespace

void frame_report::frame(const world& w, double wall_seconds) {
  costs_.push_back(wall_seconds * microseconds_per_second);
  if (w.time.precise_time() + time_epsilon < next_) return;
  auto middle = costs_.begin() + static_cast<long>(costs_.size() / 2);
  std::nth_element(costs_.begin(), middle, costs_.end());
  nlohmann::ordered_json line = {{"report_at", next_},
                                 {"frames", costs_.size()},
                                 {"frame_us_median", *middle},
                                 {"frame_us_max", *std::max_element(costs_.begin(), costs_.end())},
                                 {"rss_kib", resident_kib()},
                                 {"objects", w.object_count()}};
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
  costs_.clear();
  next_ += every_;
}

}  // namespace af
