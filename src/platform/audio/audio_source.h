#pragma once
// A sound on a scene object. Headless it keeps the playing state; the sound backend plays
// `clip` while is_playing() and restarts it when play_count() grows.
#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace af {

class audio_source : public typed_component<audio_source> {
 public:
  static constexpr const char* type_name = "audio_source";
  std::string clip;
  float volume = 1;  // stored as written; audible_volume() clamps it
  bool loop = false;
  // Plays when the source starts and each time it is enabled again.
  bool play_on_awake = true;

  static void describe(describer<audio_source>& d);
  void start() override;
  void on_enable() override;
  void on_disable() override;

  // Only a source that is enabled on an active object plays.
  void play();
  void stop() { playing_ = false; }
  bool is_playing() const { return playing_; }
  std::uint32_t play_count() const { return plays_; }
  // What reaches the speaker: the volume clamped to 0..1, times the listener volume.
  float audible_volume() const;

 private:
  bool playing_ = false;
  std::uint32_t plays_ = 0;
};

}  // namespace af
