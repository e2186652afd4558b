#pragma once
// Global sound settings and one-shot plays; sources and the device backend build on this.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/math.h"

namespace af {

struct one_shot_play {
  std::string clip;
  vec3 position{0};
  float volume = 1;
  std::uint64_t serial = 0;  // counts every request, so a backend can tell new ones
};

class audio_service {
 public:
  static constexpr std::size_t recent_limit = 32;

  float listener_volume = 1.0f;  // 0..1, applied to every source

  // A clip played once at a world position, with no source of its own.
  void play_clip_at_point(std::string clip, vec3 position, float volume = 1.0f) {
    recent_.push_back({std::move(clip), position, volume, ++one_shots_});
    if (recent_.size() > recent_limit) recent_.pop_front();
  }
  // The latest requests, oldest first.
  const std::deque<one_shot_play>& recent_one_shots() const { return recent_; }
  std::uint64_t one_shot_count() const { return one_shots_; }

 private:
  std::deque<one_shot_play> recent_;
  std::uint64_t one_shots_ = 0;
};

}  // namespace af
