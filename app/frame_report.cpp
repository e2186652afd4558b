/*
 * Collects the wall and processor time of each frame and prints them as one JSON line when game
 * time reaches the next mark. Every end_frame() needs a begin_frame() before it on the same
 * thread, because the processor clock read here is the calling thread's own.
 */
#include "frame_report.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "resident_memory.h"

namespace af {

namespace {
constexpr double nanoseconds_per_microsecond = 1e3;
constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact

std::int64_t thread_cpu_nanoseconds() {
  constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::int64_t{t.tv_sec} * nanoseconds_per_second + t.tv_nsec;
}

// Reorders v and needs at least one value, which end_frame() ensures by adding its own first. An
// even count gives the upper middle value: of 4, the third smallest.
double median(std::vector<double>& v) {
  auto middle = v.begin() + static_cast<long>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}
}  // namespace

void frame_report::begin_frame() {
  wall_started_ = std::chrono::steady_clock::now();
  cpu_started_ = thread_cpu_nanoseconds();
}

void frame_report::end_frame(const world& w) {
  cpu_us_.push_back(static_cast<double>(thread_cpu_nanoseconds() - cpu_started_) /
                    nanoseconds_per_microsecond);
  wall_us_.push_back(
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall_started_)
          .count());
  if (w.time.precise_time() + time_epsilon < next_) return;
  const double longest = *std::max_element(wall_us_.begin(), wall_us_.end());
  nlohmann::ordered_json line = {{"report_at", next_},
                                 {"frames", wall_us_.size()},
                                 {"frame_us_median", median(wall_us_)},
                                 {"frame_us_max", longest},
                                 {"frame_cpu_us_median", median(cpu_us_)},
                                 {"rss_kib", resident_kib()},
                                 {"objects", w.object_count()}};
  std::printf("%s\n", line.dump().c_str());
  // Output to a pipe is buffered, so without this a reader would get the lines late.
  std::fflush(stdout);
  wall_us_.clear();
  cpu_us_.clear();
  // Counts from the mark, not from the current time, so late frames do not make the reports drift.
  next_ += every_;
}

}  // namespace af
