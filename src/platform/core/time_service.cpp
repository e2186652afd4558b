#include "platform/core/time_service.h"

#include <ctime>

namespace af {

local_date_time time_service::now() const {
  if (clock) return clock();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void time_service::advance(double real_dt) {
  // Sums in double of the exact frame length, so a fixed-step run's clock stays on the grid.
  unscaled_delta_ = static_cast<float>(real_dt);
  delta_ = static_cast<float>(real_dt * time_scale);
  real_time_ += real_dt;
  game_time_ += real_dt * time_scale;
}

}  // namespace af
