/*
 * Plays synthesised clips through OpenAL, turning the world's playing audio sources and one-shots
 * into voices and lending the loudest of them a limited pool of OpenAL sources. Clips are made on
 * a worker thread, or piece by piece between frames in the browser, and enter clips_ through
 * take_clips. Once a frame after_frame places the listener, brings the voices up to date and then
 * shares out the sources, since the ranking needs both. A voice keeps its own clock, so it can
 * lose its source and later resume at the right place. Without a context the object stays silent.
 */
#include "platform/al/al_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"

namespace af {

namespace {

// Used both for the OpenAL sources and in loudness(), so the ranking follows the attenuation that
// is heard.
constexpr float rolloff = 1;
constexpr ALCint default_rate = 44100;
// Without threads (the browser) the clips are made between frames, this long in each.
constexpr double clip_seconds_per_frame = 0.004;

// Index in the high half, generation in the low: index 2, generation 5 gives 0x200000005. Handles
// that share an index but differ in generation get separate voices.
std::uint64_t key_of(raw_handle h) {
  return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

// OpenAL's axes are right-handed: its z points the other way.
void to_al(vec3 p, ALfloat* out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = -p.z;
}

#ifndef __EMSCRIPTEN__
std::map<std::string, synthesised_clip, std::less<>> synthesise_all(int rate) {
  std::map<std::string, synthesised_clip, std::less<>> clips;
  for (std::string_view name : synthesised_clip_names())
    clips.emplace(std::string(name), *synthesise_clip(name, rate));
  return clips;
}
#endif

// Without a sound card ALSA and OpenAL say so in a dozen lines on stderr; the game says it
// in one log line. A user who set ALSOFT_LOGLEVEL gets OpenAL's own report.
ALCdevice* open_output_device(const std::string& name) {
  const char* n = name.empty() ? nullptr : name.c_str();
  if (std::getenv("ALSOFT_LOGLEVEL")) return alcOpenDevice(n);
  // Flushed before the switch so that text already buffered still reaches the real stderr, and
  // again before the switch back so that the library's text does not.
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int quiet = ::open("/dev/null", O_WRONLY);
  // Without both descriptors stderr cannot be silenced and restored, so the device is opened with
  // its messages showing.
  if (saved < 0 || quiet < 0) {
    if (saved >= 0) close(saved);
    if (quiet >= 0) close(quiet);
    return alcOpenDevice(n);
  }
  dup2(quiet, STDERR_FILENO);
  close(quiet);
  ALCdevice* device = alcOpenDevice(n);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  return device;
}

template <class F>
F extension(ALCdevice* device, const char* name) {
  return reinterpret_cast<F>(alcGetProcAddress(device, name));
}

}  // namespace

// Returns an object even when the device or context fails; it then holds null for both and its
// methods do nothing audible.
std::unique_ptr<al_audio> al_audio::open(log_service& log, float master, float effects,
                                         const std::string& device) {
  std::string what = device.empty() ? "the default audio device" : "audio device '" + device + "'";
  ALCdevice* d = open_output_device(device);
#ifdef __EMSCRIPTEN__
  const ALCint* attributes = nullptr;  // the browser's OpenAL knows no output limiter
#else
  const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#endif
  ALCcontext* c = d ? alcCreateContext(d, attributes) : nullptr;
  if (!c) {
    if (d) alcCloseDevice(d);
    std::string line = "sound: cannot open " + what + "; the game plays silently";
    log.warning(line);
    std::fprintf(stderr, "airfight: %s\n", line.c_str());
    d = nullptr;
  }
  return std::unique_ptr<al_audio>(new al_audio(log, master, effects, d, c, nullptr));
}

#ifndef __EMSCRIPTEN__
// Opens a device that mixes into memory instead of a sound card: render() pulls 16-bit stereo from
// it at sample_rate.
std::unique_ptr<al_audio> al_audio::open_loopback(log_service& log, float master, float effects,
                                                  int sample_rate) {
  auto open_device = extension<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
  ALCdevice* d = open_device ? open_device(nullptr) : nullptr;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_SHORT_SOFT,
                               ALC_FREQUENCY,
                               sample_rate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_TRUE,
                               0};
  ALCcontext* c = d ? alcCreateContext(d, attributes) : nullptr;
  auto render = d ? extension<LPALCRENDERSAMPLESSOFT>(d, "alcRenderSamplesSOFT") : nullptr;
  // Whatever was opened is undone here, the context before its device, because a device cannot be
  // closed while it still has a context.
  if (!c || !render) {
    if (c) alcDestroyContext(c);
    if (d) alcCloseDevice(d);
    log.warning("sound: no OpenAL loopback device; the game plays silently");
    return std::unique_ptr<al_audio>(new al_audio(log, master, effects, nullptr, nullptr, nullptr));
  }
  return std::unique_ptr<al_audio>(new al_audio(log, master, effects, d, c, render));
}
#endif

al_audio::al_audio(log_service& log, float master, float effects, ALCdevice* device,
                   ALCcontext* context, render_samples_function render_samples)
    : log_(log),
      master_(clamp(master, 0.0f, 1.0f)),
      effects_(clamp(effects, 0.0f, 1.0f)),
      device_(device),
      context_(context),
      render_samples_(render_samples) {
  if (!context_) return;
  alcMakeContextCurrent(context_);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  sources_.resize(source_limit);
  alGenSources(static_cast<ALsizei>(source_limit), sources_.data());
  // sources_ keeps the full list for the destructor, while free_sources_ shrinks and grows as
  // voices take and return sources.
  free_sources_ = sources_;
  ALCint rate = default_rate;
  alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
  rate_ = rate;
  // Made at the device's rate, so nothing is resampled, and away from the first frames: a
  // voice waiting for its clip keeps its clock.
#ifdef __EMSCRIPTEN__
  clips_to_make_ = synthesised_clip_names();
#else
  auto set_thread_context =
      extension<PFNALCSETTHREADCONTEXTPROC>(nullptr, "alcSetThreadContext");
  if (!set_thread_context) {  // a library that cannot lend its context to another thread
    take_clips(buffers_of(synthesise_all(rate_), rate_));
    return;
  }
  // The worker makes the context current on its own thread, which the buffer calls need, and lets
  // go of it before ending. The main thread's context is untouched.
  pending_clips_ =
      std::async(std::launch::async, [set_thread_context, context = context_, rate = rate_] {
        set_thread_context(context);
        clip_buffers made = buffers_of(synthesise_all(rate), rate);
        set_thread_context(nullptr);
        return made;
      });
  // A loopback waits for its clips, so what render() returns does not depend on the worker's
  // speed.
  if (render_samples_) take_clips(pending_clips_.get());
#endif
}

al_audio::~al_audio() {
  // The worker uses the context, so it must end first; taking its clips also puts their buffers in
  // clips_, where the loop below deletes them.
  if (pending_clips_.valid()) take_clips(pending_clips_.get());
  if (!context_) return;
  alcMakeContextCurrent(context_);
  // Sources go before buffers: OpenAL refuses to delete a buffer still attached to a source.
  alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
  for (auto& [name, clip] : clips_) alDeleteBuffers(1, &clip.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

al_audio::clip_buffers al_audio::buffers_of(const synthesised_set& clips, int rate) {
  clip_buffers made;
  for (const auto& [name, clip] : clips) {
    clip_buffer b;
    alGenBuffers(1, &b.buffer);
    // OpenAL copies the samples, so the clips may be freed afterwards. Mono matters because OpenAL
    // does not position stereo buffers.
    alBufferData(b.buffer, AL_FORMAT_MONO16, clip.samples.data(),
                 static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)), rate);
    // 22050 samples at a rate of 44100 last 0.5 seconds.
    b.seconds = static_cast<double>(clip.samples.size()) / rate;
    b.kind = clip.kind;
    made.emplace(name, b);
  }
  return made;
}

void al_audio::take_clips(clip_buffers buffers) { clips_.merge(std::move(buffers)); }

// At least one layer of a clip, then as many as fit in the time.
void al_audio::make_clips_within(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A clip half made stays in making_ until the next call. Outside the browser nothing is queued
  // and the loop ends at once.
  while (making_ || !clips_to_make_.empty()) {
    if (!making_) {
      making_name_ = clips_to_make_.front();
      clips_to_make_.erase(clips_to_make_.begin());
      making_.emplace(making_name_, rate_);
    }
    making_->step();
    if (making_->done()) {
      synthesised_set one;
      one.emplace(making_name_, *making_->take());
      making_.reset();
      take_clips(buffers_of(one, rate_));
    }
    // The clock is read after a step, so the limit can be overrun: with 4 ms allowed and steps of
    // 3 ms, two steps run.
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

std::vector<std::int16_t> al_audio::render(int frames) {
  // Two values per frame, left and right, starting at zero: without a loopback the caller gets
  // silence of the right length.
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  if (!render_samples_) return out;
  render_samples_(device_, out.data(), frames);
  return out;
}

void al_audio::after_frame(world& w) {
  if (!context_) return;
  // The current context is shared by the process, and creating another al_audio changes it.
  if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  // A wait of zero seconds just polls, so an unfinished worker does not hold up the frame.
  if (pending_clips_.valid() &&
      pending_clips_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    take_clips(pending_clips_.get());
  make_clips_within(clip_seconds_per_frame);
  paused_ = w.time.time_scale == 0;
  // Unscaled time, because OpenAL plays at real speed whatever the time scale; the voices' clocks
  // must keep pace with it.
  double dt = w.time.unscaled_delta_time();
  place_listener(w);
  follow_sources(w, dt);
  follow_one_shots(w, dt);
  share_sources();
  report_errors();
}

void al_audio::place_listener(world& w) {
  alListenerf(AL_GAIN, clamp(w.audio.listener_volume, 0.0f, 1.0f) * master_ * mix_gain);
  camera* cam = camera::main(w);
  // Without a camera the volume still changes, but the listener stays where it last was.
  if (!cam) return;
  const scene_object& o = cam->object();
  listener_ = o.position();
  ALfloat position[3];
  to_al(listener_, position);
  alListenerfv(AL_POSITION, position);
  ALfloat orientation[6];  // forward, then up
  to_al(o.forward(), orientation);
  to_al(o.up(), orientation + 3);
  alListenerfv(AL_ORIENTATION, orientation);
}

void al_audio::follow_sources(world& w, double dt) {
  // Voices not marked again by the walk below are dropped at the end.
  for (auto& [key, v] : voices_) v.seen = false;
  for (scene_object* root : w.roots())
    for (audio_source* s : root->get_components_in_children<audio_source>()) {
      if (!s->active_and_enabled() || !s->is_playing()) continue;
      auto [at, fresh] = voices_.try_emplace(key_of(s->handle()));
      voice& v = at->second;
      v.seen = true;
      // A changed play count means the sound was started again, even with the same clip, so the
      // voice gives up its source and restarts from zero.
      if (fresh || s->play_count() != v.plays || s->clip != v.clip) {
        release_source(v);
        v.clip = s->clip;
        v.plays = s->play_count();
        v.elapsed = 0;
      } else if (!paused_now(v)) {
        v.elapsed += dt;
      }
      v.loop = s->loop;
      v.volume = clamp(s->volume, 0.0f, 1.0f);
      v.position = s->object().position();
    }
  // Stopped, disabled, switched off with its object, or destroyed.
  for (auto at = voices_.begin(); at != voices_.end();) {
    if (at->second.seen) {
      ++at;
      continue;
    }
    // The source must go back to the pool before the voice is erased, or the pool would lose it
    // for good.
    release_source(at->second);
    at = voices_.erase(at);
  }
}

void al_audio::follow_one_shots(world& w, double dt) {
  // Older voices advance before new ones are added, so a new one starts at zero.
  for (voice& v : one_shots_)
    if (!paused_now(v)) v.elapsed += dt;
  for (const one_shot_play& p : w.audio.recent_one_shots()) {
    // The recent list can still hold plays taken in an earlier frame; serials rise, so anything up
    // to the last one taken is skipped.
    if (p.serial <= last_one_shot_) continue;
    last_one_shot_ = p.serial;
    voice v;
    v.clip = p.clip;
    v.volume = clamp(p.volume, 0.0f, 1.0f);
    v.position = p.position;
    one_shots_.push_back(std::move(v));
  }
  std::erase_if(one_shots_, [&](voice& v) {
    if (!finished(v)) return false;
    release_source(v);
    return true;
  });
}

void al_audio::share_sources() {
  struct candidate {
    float loudness;
    voice* v;
  };
  std::vector<candidate> ranked;
  auto consider = [&](voice& v) {
    // Silent, finished and paused voices return their sources. A paused one restarts later from
    // its stopped clock.
    float l = loudness(v);
    if (l > 0)
      ranked.push_back({l, &v});
    else
      release_source(v);
  };
  for (auto& [key, v] : voices_) consider(v);
  for (voice& v : one_shots_) consider(v);
  // Equal voices keep the sources they hold, so nothing flickers between them.
  std::sort(ranked.begin(), ranked.end(), [](const candidate& a, const candidate& b) {
    if (a.loudness != b.loudness) return a.loudness > b.loudness;
    return a.v->source.has_value() && !b.v->source.has_value();
  });
  std::size_t heard = std::min(ranked.size(), source_limit);
  // Losers release before winners start. As at most source_limit voices are heard, start_source
  // then finds a free source.
  for (std::size_t i = heard; i < ranked.size(); ++i) release_source(*ranked[i].v);
  for (std::size_t i = 0; i < heard; ++i) {
    voice& v = *ranked[i].v;
    if (v.source)
      update_source(v);
    else
      start_source(v);
  }
}

// Needs a voice whose clip exists and a free source in the pool; share_sources sees to both.
void al_audio::start_source(voice& v) {
  const clip_buffer* c = clip_of(v);
  ALuint s = free_sources_.back();
  free_sources_.pop_back();
  v.source = s;
  bool positional = c->kind == clip_kind::world;
  alSourcei(s, AL_BUFFER, static_cast<ALint>(c->buffer));
  // Clips not of the world kind sit at the listener with no rolloff, so the camera's place does
  // not change their volume.
  alSourcei(s, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
  alSourcef(s, AL_REFERENCE_DISTANCE, reference_distance);
  alSourcef(s, AL_MAX_DISTANCE, max_distance);
  alSourcef(s, AL_ROLLOFF_FACTOR, positional ? rolloff : 0.0f);
  // A loop 7.5 seconds into a 2 second clip resumes at 1.5. A voice that does not loop is still
  // short of its end here, since finished ones rank as silent.
  double offset = v.loop ? std::fmod(v.elapsed, c->seconds) : v.elapsed;
  alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
  update_source(v);
  alSourcePlay(s);
}

void al_audio::update_source(const voice& v) {
  const clip_buffer* c = clip_of(v);
  ALuint s = *v.source;
  // Music skips the effects volume; the master volume reaches it through the listener's gain.
  alSourcef(s, AL_GAIN, v.volume * (c->kind == clip_kind::music ? 1.0f : effects_));
  alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  ALfloat position[3] = {0, 0, 0};
  if (c->kind == clip_kind::world) to_al(v.position, position);
  alSourcefv(s, AL_POSITION, position);
}

void al_audio::release_source(voice& v) {
  if (!v.source) return;
  // Stopped first, because OpenAL rejects a buffer change on a playing source.
  alSourceStop(*v.source);
  alSourcei(*v.source, AL_BUFFER, 0);
  free_sources_.push_back(*v.source);
  v.source.reset();
}

const al_audio::clip_buffer* al_audio::clip_of(const voice& v) {
  auto at = clips_.find(v.clip);
  if (at != clips_.end()) return &at->second;
  // While clips are being made a missing name may still arrive, so no warning is given; afterwards
  // each unknown name is logged once.
  if (!making_clips() && unknown_clips_.insert(v.clip).second)
    log_.warning("sound: no clip named '" + v.clip + "'");
  return nullptr;
}

// A clip still being made is not finished: its voice waits with its clock running.
bool al_audio::finished(const voice& v) {
  const clip_buffer* c = clip_of(v);
  // Once all clips are made, a voice with an unknown name counts as finished, so one-shots with a
  // wrong name do not pile up.
  if (!c) return !making_clips();
  return !v.loop && v.elapsed >= c->seconds;
}

bool al_audio::paused_now(const voice& v) {
  if (!paused_) return false;
  auto at = clips_.find(v.clip);
  // World sounds stop with the game while other kinds play on. A clip not made yet has no known
  // kind and is held like a world sound.
  return at == clips_.end() || at->second.kind == clip_kind::world;
}

float al_audio::loudness(const voice& v) {
  const clip_buffer* c = clip_of(v);
  if (!c || finished(v) || paused_now(v)) return 0;
  if (c->kind != clip_kind::world) return v.volume;
  float d = clamp(distance(v.position, listener_), reference_distance, max_distance);
  // The same inverse clamped formula as the distance model set in the constructor. At twice the
  // reference distance a volume of 1 ranks as 0.5; nearer than the reference distance it stays 1.
  return v.volume * reference_distance / (reference_distance + rolloff * (d - reference_distance));
}

void al_audio::report_errors() {
  ALenum e = alGetError();
  // Reading the error also clears it. Each code is logged once, so a fault repeated every frame
  // does not flood the log.
  if (e == AL_NO_ERROR || !reported_errors_.insert(e).second) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
  log_.warning(std::string("sound: OpenAL error ") + code);
}

void attach_sound(world& w, float master, float effects) {
  w.add_system(al_audio::open(w.log, master, effects));
}

}  // namespace af
