#pragma once
// Game time (scaled, stops at time scale 0), real time, frame duration and the local clock.
#include <functional>

namespace af {

struct local_date_time {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const local_date_time&) const = default;
};

class time_service {
 public:
  // Seconds of game time since the application started (not since the scene did).
  float time() const { return static_cast<float>(game_time_); }
  double precise_time() const { return game_time_; }
  float real_time() const { return static_cast<float>(real_time_); }
  double precise_real_time() const { return real_time_; }
  // Duration of the last frame in game time (0 while paused) and in real time.
  float delta_time() const { return delta_; }
  float unscaled_delta_time() const { return unscaled_delta_; }
  float time_scale = 1.0f;

  local_date_time now() const;
  // Tests and headless runs may pin the device clock.
  std::function<local_date_time()> clock;

  void advance(double real_dt);

 private:
  double game_time_ = 0;
  double real_time_ = 0;
  float delta_ = 0;
  float unscaled_delta_ = 0;
};

}  // namespace af
