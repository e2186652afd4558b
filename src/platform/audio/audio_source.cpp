/*
 * Keeps a source's playing flag in step with its component being enabled and disabled, and counts
 * each accepted play, so a second play() during a sound still shows up as a restart.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/world.h"

namespace af {

void audio_source::describe(describer<audio_source>& d) {
  d.field("clip", &audio_source::clip)
      .field("volume", &audio_source::volume, between(0, 1))
      .field("loop", &audio_source::loop)
      .field("play_on_awake", &audio_source::play_on_awake)
      .method("play", &audio_source::play)
      .method("stop", &audio_source::stop);
}

void audio_source::start() {
  // An enable just before the first start has already played it.
  if (play_on_awake && !playing_) play();
}

void audio_source::on_enable() {
  if (play_on_awake) play();
}

void audio_source::on_disable() { stop(); }

void audio_source::play() {
  // A refused call leaves both the flag and the count as they were.
  if (!active_and_enabled()) return;
  playing_ = true;
  ++plays_;
}

float audio_source::audible_volume() const {
  return clamp(volume, 0.0f, 1.0f) * clamp(world().audio.listener_volume, 0.0f, 1.0f);
}

}  // namespace af
