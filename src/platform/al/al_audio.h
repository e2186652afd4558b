#pragma once
// Plays the scene's audio sources and one-shots through OpenAL (OpenAL Soft on the desktop, the
// browser's Web Audio behind emscripten's OpenAL). Each source handle has
// a voice that keeps its own clock; the loudest voices get the 32 OpenAL sources, and a voice
// that gets one back resumes where its clock says. The listener sits at the main camera.
// While the game's time stands still (the pause menu) world sounds hold and music plays on.
// Reads the world, never writes it.
#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/clip_synth.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/al/sound_backend.h"

namespace af {

class al_audio : public world_system {
 public:
  static constexpr std::size_t source_limit = 32;
  // Full gain up to here, then inverse fall-off: an aircraft 300 units off is still heard.
  static constexpr float reference_distance = 40;
  static constexpr float max_distance = 1000;
  // Each clip peaks near full scale, yet a battle's mix of them at the listener volume its
  // scene sets sat near -29 dBFS RMS, well under other programs: the output stage lifts the
  // whole mix, and OpenAL Soft's limiter keeps the loudest moments from clipping.
  static constexpr float mix_gain = 2.8f;

  // The named output device, or the system's default when empty. Without one: a silent
  // system and one log line.
  static std::unique_ptr<al_audio> open(log_service& log, float master, float effects,
                                        const std::string& device = {});
#ifndef __EMSCRIPTEN__
  // Mixes into memory instead of a sound card (ALC_SOFT_loopback); the clips are ready at
  // once. Stereo at `sample_rate`.
  static std::unique_ptr<al_audio> open_loopback(log_service& log, float master, float effects,
                                                 int sample_rate);
#endif
  ~al_audio() override;
  al_audio(const al_audio&) = delete;
  al_audio& operator=(const al_audio&) = delete;

  void after_frame(world& w) override;

  bool has_device() const { return context_ != nullptr; }
  std::size_t sources_in_use() const { return source_limit - free_sources_.size(); }
  // Loopback only: the next `frames` of the mix, left and right interleaved.
  std::vector<std::int16_t> render(int frames);

 private:
  struct clip_buffer {
    ALuint buffer = 0;
    double seconds = 0;
    clip_kind kind = clip_kind::world;
  };
  struct voice {
    std::string clip;
    std::uint32_t plays = 0;
    double elapsed = 0;  // the voice's clock: how far into the clip it is
    bool loop = false;
    float volume = 0;  // clamped
    vec3 position{0};
    std::optional<ALuint> source;
    bool seen = false;
  };
  using synthesised_set = std::map<std::string, synthesised_clip, std::less<>>;
  using clip_buffers = std::unordered_map<std::string, clip_buffer>;

  // alcRenderSamplesSOFT's type, which the browser's OpenAL does not declare.
  using render_samples_function = void (*)(ALCdevice*, ALCvoid*, ALCsizei);

  al_audio(log_service& log, float master, float effects, ALCdevice* device, ALCcontext* context,
           render_samples_function render_samples);
  // The clips' samples copied into the sound library's buffers, on whichever thread has its
  // context current.
  static clip_buffers buffers_of(const synthesised_set& clips, int rate);
  void take_clips(clip_buffers buffers);
  // Clips still being made: a voice that waits for one keeps its clock.
  bool making_clips() const {
    return pending_clips_.valid() || !clips_to_make_.empty() || making_;
  }
  void make_clips_within(double seconds);
  void place_listener(world& w);
  void follow_sources(world& w, double dt);
  void follow_one_shots(world& w, double dt);
  void share_sources();
  void start_source(voice& v);
  void update_source(const voice& v);
  void release_source(voice& v);
  const clip_buffer* clip_of(const voice& v);
  bool finished(const voice& v);
  float loudness(const voice& v);
  bool paused_now(const voice& v);
  void report_errors();

  log_service& log_;
  float master_;
  float effects_;
  ALCdevice* device_;
  ALCcontext* context_;
  render_samples_function render_samples_;  // loopback devices only
  int rate_ = 0;
  std::vector<ALuint> sources_;
  // Made and copied into the sound library away from the frames: copying megabytes of samples
  // in a frame made it several times as long as the others.
  std::future<clip_buffers> pending_clips_;
  // Made on the frames' thread, a few layers a frame.
  std::vector<std::string_view> clips_to_make_;
  std::optional<clip_maker> making_;
  std::string making_name_;
  clip_buffers clips_;
  std::set<std::string, std::less<>> unknown_clips_;  // each logged once
  std::set<ALenum> reported_errors_;
  std::vector<ALuint> free_sources_;
  std::unordered_map<std::uint64_t, voice> voices_;  // by audio_source handle
  std::vector<voice> one_shots_;
  std::uint64_t last_one_shot_ = 0;
  vec3 listener_{0};
  bool paused_ = false;  // the game's time stands still: world sounds hold
};

}  // namespace af
