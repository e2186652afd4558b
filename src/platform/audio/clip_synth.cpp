/*
 * Synthesises named clips as 16-bit mono samples out of layers of filtered noise and harmonic
 * tones. A recipe's build function only queues its layers; the maker then renders one per step,
 * adding it to a shared float buffer, so a caller can spread the work over many calls. When the
 * queue has run dry, take() shapes the sum, scales it to the recipe's peak and empties the maker.
 * Loops use a circular buffer, where a tail that runs past the end goes on at the start. Random
 * values come from fixed seeds, so a recipe asks for the same layers every time.
 */
#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace af {

namespace {

constexpr double pi = 3.14159265358979323846;
// A layer ends once its envelope is 60 dB down.
constexpr double layer_tail_time_constants = 6.9;
// One-shots fade out over their last few milliseconds, so a truncated tail never clicks.
constexpr double end_fade_seconds = 0.03;
// The largest positive 16-bit sample. Recipe peaks stay below 1, so finish() can round to
// std::int16_t without overflow.
constexpr float full_scale = 32767.0f;

// The clips' own generator (splitmix64): their noise never moves the game's random draws.
class clip_noise {
 public:
  explicit clip_noise(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  float unit() { return static_cast<float>(next() >> 40) / 16777216.0f; }
  // In [-1, 1): the largest unit() is one step of 1/16777216 below 1.
  float white() { return unit() * 2 - 1; }
  float between(float lo, float hi) { return lo + (hi - lo) * unit(); }

 private:
  std::uint64_t state_;
};

// One cycle of a sine read with linear interpolation: a clip needs millions of sines.
class sine_table {
 public:
  static constexpr int size = 4096;
  // The table has size + 1 entries, the last repeating the start of the cycle, so at() can read
  // values_[i + 1] for the last i without wrapping.
  sine_table() {
    for (int i = 0; i <= size; ++i) values_[i] = static_cast<float>(std::sin(2 * pi * i / size));
  }
  float at(double cycles) const {
    // The cast rounds toward zero, so a negative input needs one more step down: -0.25 gives whole
    // = 0, then -1, and x = 0.75 * 4096 = 3072, three quarters through the cycle.
    auto whole = static_cast<std::int64_t>(cycles);  // cheaper than std::floor here
    if (cycles < static_cast<double>(whole)) --whole;
    double x = (cycles - static_cast<double>(whole)) * size;
    // For a tiny negative input the subtraction can round to exactly 1, making x = 4096. The limit
    // keeps i at 4095 and frac becomes 1, which still reads the last entry.
    int i = std::min(static_cast<int>(x), size - 1);
    float frac = static_cast<float>(x - i);
    return values_[i] + (values_[i + 1] - values_[i]) * frac;
  }

 private:
  std::array<float, size + 1> values_;
};

const sine_table& sines() {
  // Built on the first call. Initialisation of a function's static is thread-safe, so clips made
  // on different threads can share the table, which is only read afterwards.
  static const sine_table table;
  return table;
}

// Topology-preserving state-variable filter: stays stable while its cutoff sweeps.
class state_variable_filter {
 public:
  enum class mode { low, band, high };
  state_variable_filter(mode m, float q, int rate) : mode_(m), k_(1 / q), rate_(rate) {}

  float run(float x, float cutoff) {
    // The coefficients follow a sweep closely enough when refreshed on a small change.
    if (std::abs(cutoff - cutoff_) > 0.002f * cutoff_) tune(cutoff);
    // v1 is the band output and v2 the low one; ic1_ and ic2_ are the integrator states they leave
    // for the next sample. Both states must be updated on every call, whatever the mode returns.
    float v3 = x - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (mode_) {
      case mode::low:
        return v2;
      case mode::band:
        return k_ * v1;  // unity gain at the centre
      case mode::high:
        break;
    }
    // The high output is what is left of the input once the damped band and the low part are taken
    // away.
    return x - k_ * v1 - v2;
  }

 private:
  void tune(float cutoff) {
    // Holds the cutoff asked for, not the capped one below. Otherwise a steady cutoff above the
    // cap would differ from it on every sample and be tuned again each time.
    cutoff_ = cutoff;
    // tan() grows without bound as the cutoff nears half the sample rate, so it is held at 0.45 of
    // the rate: 19845 Hz at a rate of 44100.
    float nyquist_margin = 0.45f * static_cast<float>(rate_);
    float g = static_cast<float>(std::tan(pi * std::min(cutoff, nyquist_margin) / rate_));
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }

  mode mode_;
  float k_;
  int rate_;
  // Negative so that the first run() tunes: the threshold 0.002 * cutoff_ is then below zero, and
  // the absolute difference is above it for whatever cutoff comes in.
  float cutoff_ = -1;
  float a1_ = 0, a2_ = 0, a3_ = 0;
  // Carried from one sample to the next, so a filter serves a single signal; render_noise_bed()
  // relies on this to warm the filter up.
  float ic1_ = 0, ic2_ = 0;
};
using filter_mode = state_variable_filter::mode;

// A mono float clip being written; a circular one wraps what runs past its end to its start.
// A recipe queues its layers; they are rendered one at a time, in the order queued.
class sample_buffer {
 public:
  using layer = std::function<void(sample_buffer&)>;

  sample_buffer(int rate, double seconds, bool circular)
      : rate_(rate),
        samples_(static_cast<std::size_t>(std::lround(seconds * rate))),
        circular_(circular) {}
  int rate() const { return rate_; }
  long size() const { return static_cast<long>(samples_.size()); }
  // Worked out from the rounded sample count, so it can differ by a fraction of a sample from the
  // length asked for.
  double seconds() const { return static_cast<double>(samples_.size()) / rate_; }
  bool circular() const { return circular_; }
  std::vector<float>& samples() { return samples_; }

  void queue(layer l) { layers_.push_back(std::move(l)); }
  bool rendered() const { return next_layer_ == layers_.size(); }
  // Call only while rendered() is false, as the index is not checked. A layer must not queue
  // another one: growing the vector could move the function that is running.
  void render_next_layer() { layers_[next_layer_++](*this); }

 private:
  int rate_;
  std::vector<float> samples_;
  bool circular_;
  std::vector<layer> layers_;
  std::size_t next_layer_ = 0;
};

// Linear attack, then an exponential fall; a steady one (decay 0) lasts the whole loop.
struct envelope {
  // Seconds. The level climbs in a straight line from 0 at the first sample, and the decay begins
  // only once it has reached 1.
  double attack = 0.001;
  double decay = 0.1;  // time constant, seconds
  double tremolo_rate = 0;
  // The tremolo only lowers the level: a depth of 0.25 swings it between 0.75 and 1.
  float tremolo_depth = 0;
  bool steady() const { return decay <= 0; }
};

envelope steady(double tremolo_rate = 0, float tremolo_depth = 0) {
  return {0, 0, tremolo_rate, tremolo_depth};
}

// A value gliding exponentially from `from` toward `to`.
struct glide {
  float from = 0;
  float to = 0;
  // Time constant in seconds. From 3200 to 2200 with 0.01, the value after 10 ms is 2200 + 1000 *
  // 0.37, about 2570.
  double time = 0;
};

glide fixed(float v) { return {v, v, 0}; }

class glide_runner {
 public:
  glide_runner(const glide& g, int rate)
      : to_(g.to), rest_(g.from - g.to), fall_(g.time > 0 ? std::exp(-1 / (g.time * rate)) : 0) {}
  // Returns the value before moving it, so the first call gives `from` exactly. With time 0 fall_
  // is 0, and each later call gives `to`.
  float next() {
    float v = to_ + static_cast<float>(rest_);
    rest_ *= fall_;
    return v;
  }

 private:
  float to_;
  double rest_;
  double fall_;
};

// Calls `sample(t)` once per sample of the layer, in order, and adds it under the envelope.
template <class F>
void render_layer(sample_buffer& b, double start, const envelope& e, F&& sample) {
  const int rate = b.rate();
  long first = std::lround(start * rate);
  // A steady layer covers the buffer exactly once. Another lasts its attack plus 6.9 time
  // constants: {0.001, 0.03} gives 0.208 s, or 9173 samples at a rate of 44100.
  long count =
      e.steady() ? b.size() : std::lround((e.attack + layer_tail_time_constants * e.decay) * rate);
  // Cuts the layer at the clip's end. A start beyond the end makes the count negative, and the
  // loop below does not run.
  if (!b.circular()) count = std::min(count, b.size() - first);
  long attack = std::lround(e.attack * rate);
  // Without the test for a steady envelope, decay 0 would give exp(-infinity) = 0 and silence the
  // layer after its first sample.
  double fall = e.steady() ? 1 : std::exp(-1 / (e.decay * rate));
  double level_after_attack = 1;
  const double seconds_per_sample = 1.0 / rate;
  std::vector<float>& out = b.samples();
  // A start that rounds to the very end of a loop, or lies past it, becomes a valid index.
  long at = b.circular() ? first % b.size() : first;
  for (long i = 0; i < count; ++i, ++at) {
    double t = static_cast<double>(i) * seconds_per_sample;
    float level = 1;
    if (i < attack) {
      level = static_cast<float>(i) / static_cast<float>(attack);
    } else {
      level = static_cast<float>(level_after_attack);
      level_after_attack *= fall;
    }
    // t counts from the layer's start. A steady layer in a loop therefore needs a tremolo rate
    // with whole cycles in the clip's length, or the level jumps at the seam.
    if (e.tremolo_depth > 0)
      level *= 1 - e.tremolo_depth * (0.5f + 0.5f * sines().at(e.tremolo_rate * t));
    if (at == b.size()) at = 0;  // only a circular layer gets here
    // Adds, never overwrites, so layers mix. `sample` runs even where the level is 0, because
    // filters, phases and noise must advance by one step per sample.
    out[static_cast<std::size_t>(at)] += level * sample(t);
  }
}

struct noise_layer {
  double start = 0;
  envelope env;
  filter_mode mode = filter_mode::low;
  glide cutoff = fixed(1000);
  float q = 0.707f;
  float gain = 1;
  // Layers with equal seeds draw the same white noise and would reinforce each other instead of
  // sounding separate, so the recipes give each noise layer in a clip its own seed.
  std::uint64_t seed = 1;
};

// Generator, filter and glide start afresh for the layer and the callback ignores the time it is
// given: it counts on being called once per sample, in order.
void render_noise(sample_buffer& b, const noise_layer& n) {
  clip_noise rng(n.seed);
  state_variable_filter filter(n.mode, n.q, b.rate());
  glide_runner cutoff(n.cutoff, b.rate());
  render_layer(b, n.start, n.env,
               [&](double) { return n.gain * filter.run(rng.white(), cutoff.next()); });
}

// Noise under a whole loop. The white noise repeats with the loop and is filtered round it
// twice, keeping the second turn: the filter enters the loop in the state it leaves it.
void render_noise_bed(sample_buffer& b, const noise_layer& n) {
  clip_noise rng(n.seed);
  std::vector<float> white(static_cast<std::size_t>(b.size()));
  for (float& w : white) w = rng.white();
  state_variable_filter filter(n.mode, n.q, b.rate());
  // The first turn only settles the filter and its output is dropped. A bed uses `cutoff.to`
  // alone, with no glide, since a moving cutoff would not match itself at the seam.
  for (float w : white) filter.run(w, n.cutoff.to);
  std::size_t i = 0;
  // white[i++] is not checked: the envelope must be steady, so that render_layer() asks for
  // exactly b.size() samples, as many as `white` holds. The layer's own `start` is not used.
  render_layer(b, 0, n.env, [&](double) { return n.gain * filter.run(white[i++], n.cutoff.to); });
}

// Entry i is the strength of harmonic i + 1, so the first entry belongs to the fundamental.
constexpr std::size_t harmonic_count = 6;
using harmonics = std::array<float, harmonic_count>;
constexpr harmonics pure{1, 0, 0, 0, 0, 0};
// Odd harmonics only, close to a square wave's 1/3 and 1/5 but weaker.
constexpr harmonics mellow_square{1, 0, 0.3f, 0, 0.12f, 0};
// Close to a sawtooth's 1/n series.
constexpr harmonics soft_saw{1, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f};
constexpr harmonics warm{1, 0.35f, 0.15f, 0.08f, 0, 0};

struct tone_layer {
  double start = 0;
  envelope env;
  glide pitch = fixed(440);
  harmonics partials = pure;
  float damping = 0;  // per second: upper harmonics fade faster, as in a plucked string
  double vibrato_rate = 0;
  float vibrato_depth = 0;  // relative pitch swing
  float gain = 1;
};

void render_tone(sample_buffer& b, const tone_layer& t) {
  const int rate = b.rate();
  const float alias_limit = 0.45f * static_cast<float>(rate);
  const sine_table& table = sines();
  // Drops silent harmonics from the top, which leaves 5 for mellow_square and 1 for pure. Zeros in
  // between must stay, because the recurrence needs every harmonic up to the highest.
  std::size_t top = harmonic_count;
  while (top > 1 && t.partials[top - 1] == 0) --top;
  glide_runner pitch(t.pitch, rate);
  double phase = 0;
  float damp = 1;
  const auto damp_fall = static_cast<float>(std::exp(-t.damping / rate));
  render_layer(b, t.start, t.env, [&](double time) {
    float f = pitch.next();
    if (t.vibrato_depth > 0) f *= 1 + t.vibrato_depth * table.at(t.vibrato_rate * time);
    // sin(n x) from sin x and cos x by the Chebyshev recurrence.
    float s1 = table.at(phase);
    // The cosine is the sine read a quarter of a cycle ahead.
    float two_cos = 2 * table.at(phase + 0.25);
    float sum = t.partials[0] * s1;
    float previous = 0, current = s1, weight = 1;
    // Stops at harmonics too high for the sample rate, which would fold back as false tones. At a
    // rate of 44100 the limit is 19845 Hz, so a 4000 Hz tone loses its fifth harmonic at 20000.
    for (std::size_t n = 2; n <= top && static_cast<float>(n) * f < alias_limit; ++n) {
      float next = two_cos * current - previous;
      previous = current;
      current = next;
      // Harmonic n is weighted by damp to the power n - 1, and the fundamental is untouched. With
      // damping 6, after 0.1 s damp is about 0.55: the second harmonic is down to 0.55 and the
      // third to 0.30.
      weight *= damp;
      sum += t.partials[n - 1] * weight * current;
    }
    damp *= damp_fall;
    // The phase is summed step by step instead of taken as f * time, so a gliding or wobbling
    // pitch never makes it jump. One subtraction keeps it below 1 as long as the pitch is under
    // the sample rate.
    phase += static_cast<double>(f) / rate;
    if (phase >= 1) phase -= 1;
    return t.gain * sum;
  });
}

void add_noise(sample_buffer& b, const noise_layer& n) {
  // The settings are captured by value: the recipes pass temporaries, which are gone by the time
  // the layer is rendered.
  b.queue([n](sample_buffer& to) { render_noise(to, n); });
}
void add_noise_bed(sample_buffer& b, const noise_layer& n) {
  b.queue([n](sample_buffer& to) { render_noise_bed(to, n); });
}
void add_tone(sample_buffer& b, const tone_layer& t) {
  b.queue([t](sample_buffer& to) { render_tone(to, t); });
}

float midi_frequency(int note) {
  // Note 69 is 440 Hz and twelve notes double the frequency, so 57 gives 220 Hz and 81 gives 880.
  return static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12.0));
}

// --- the clips ---

// A propeller drone: harmonics of 80 Hz beating slowly against a bank 0.5 Hz above, a blade
// throb and air rush. Every frequency is a whole number of cycles in the 2 s loop.
void engine(sample_buffer& b) {
  // 13.5 Hz makes 27 cycles in the 2 s loop, and the 80.5 Hz bank below makes 161. A pitch such as
  // 80.3 would make 160.6 and click at each turn, so changing a rate or the length means checking
  // these products.
  constexpr double throb = 13.5;
  add_tone(b, {.env = steady(throb, 0.25f),
               .pitch = fixed(80),
               .partials = {1, 0.6f, 0.45f, 0.3f, 0.2f, 0.12f},
               .gain = 0.5f});
  add_tone(b, {.env = steady(throb, 0.2f),
               .pitch = fixed(80.5f),
               .partials = {1, 0.5f, 0.3f, 0.2f, 0.1f, 0.05f},
               .gain = 0.35f});
  add_tone(b, {.env = steady(), .pitch = fixed(40), .gain = 0.3f});
  add_noise_bed(b, {.env = steady(throb, 0.3f),
                    .mode = filter_mode::band,
                    .cutoff = fixed(420),
                    .q = 0.8f,
                    .gain = 0.35f,
                    .seed = 11});
  add_noise_bed(b, {.env = steady(), .cutoff = fixed(150), .gain = 0.4f, .seed = 12});
}

// Four rounds at the gun's 0.1 s volley interval, each a little different.
void machinegun(sample_buffer& b) {
  // Four intervals fill the recipe's 0.4 s exactly, so the beat runs on across the seam, and the
  // longer tails of the last round wrap round under the first.
  constexpr double interval = 0.1;
  clip_noise vary(21);
  for (int k = 0; k < 4; ++k) {
    double t = k * interval;
    // Scales only the pitch and cutoffs a round starts from, for example 2880 to 3520 instead of
    // 3200; the values they fall to are shared.
    float v = vary.between(0.9f, 1.1f);
    // The two noise layers use 100 to 103 and 110 to 113. More than ten rounds would make the
    // ranges overlap.
    auto seed = static_cast<std::uint64_t>(100 + k);
    add_noise(b, {.start = t,
                  .env = {0.0005, 0.007},
                  .mode = filter_mode::band,
                  .cutoff = {3200 * v, 2200, 0.01},
                  .q = 0.9f,
                  .gain = 0.6f,
                  .seed = seed});
    add_noise(b, {.start = t,
                  .env = {0.001, 0.03},
                  .cutoff = {3500 * v, 350, 0.02},
                  .gain = 1.0f,
                  .seed = seed + 10});
    add_tone(b, {.start = t, .env = {0.001, 0.035}, .pitch = {170 * v, 55, 0.012}, .gain = 0.9f});
  }
}

void pump_click(sample_buffer& b, double t, float cutoff, std::uint64_t seed) {
  add_noise(b, {.start = t,
                .env = {0.0003, 0.007},
                .mode = filter_mode::band,
                .cutoff = fixed(cutoff),
                .q = 2.5f,
                .gain = 0.4f,
                .seed = seed});
  // The tone sits an octave below the noise band: the two clicks of the shootgun, at 1800 and
  // 1400, ring at 900 and 700 Hz.
  add_tone(b, {.start = t, .env = {0.0005, 0.014}, .pitch = fixed(cutoff / 2), .gain = 0.12f});
}

// A wide blast, its low thump, and the pump racking back.
void shootgun(sample_buffer& b) {
  add_noise(b, {.env = {0.0005, 0.01},
                .mode = filter_mode::band,
                .cutoff = {3000, 2000, 0.02},
                .q = 0.8f,
                .gain = 0.7f,
                .seed = 31});
  add_noise(b, {.env = {0.001, 0.09}, .cutoff = {6000, 300, 0.06}, .q = 0.8f, .seed = 32});
  add_tone(b, {.env = {0.001, 0.09}, .pitch = {130, 40, 0.03}, .gain = 1.1f});
  add_noise(b, {.env = {0.02, 0.12}, .cutoff = {800, 200, 0.3}, .gain = 0.25f, .seed = 33});
  pump_click(b, 0.42, 1800, 34);
  pump_click(b, 0.55, 1400, 35);
}

// A sharp crack, a deep boom rolling away, and the barrel ringing.
void sniper(sample_buffer& b) {
  add_noise(b, {.env = {0.0003, 0.006},
                .mode = filter_mode::band,
                .cutoff = fixed(4500),
                .q = 0.7f,
                .gain = 0.9f,
                .seed = 41});
  add_tone(b, {.env = {0.001, 0.22}, .pitch = {100, 32, 0.06}, .gain = 1.2f});
  add_noise(b, {.env = {0.001, 0.22}, .cutoff = {4500, 250, 0.08}, .gain = 0.8f, .seed = 42});
  // Would last 0.03 + 6.9 * 0.4 = 2.79 s, but the clip ends at 2.2 s. The tail is cut at under 1
  // percent of its level, and the fade in finish() hides the edge.
  add_noise(b, {.env = {0.03, 0.4}, .cutoff = fixed(180), .gain = 0.4f, .seed = 43});
  add_tone(b, {.env = {0.001, 0.12}, .pitch = fixed(740), .gain = 0.05f});
  add_tone(b, {.env = {0.001, 0.1}, .pitch = fixed(1160), .gain = 0.035f});
}

// Ignition, then a whoosh whose band rises as the motor catches.
void missile_launch(sample_buffer& b) {
  add_noise(b, {.env = {0.0005, 0.015},
                .mode = filter_mode::band,
                .cutoff = fixed(1500),
                .q = 0.8f,
                .gain = 0.5f,
                .seed = 51});
  add_tone(b, {.env = {0.001, 0.04}, .pitch = {220, 70, 0.02}, .gain = 0.6f});
  // The cutoff climbs from 300 toward 1800 with a time constant of 0.12 s, passing about 1250
  // after the first 0.12 s, while the slow attack brings the level up.
  add_noise(b, {.env = {0.05, 0.4},
                .mode = filter_mode::band,
                .cutoff = {300, 1800, 0.12},
                .q = 1.3f,
                .seed = 52});
  add_noise(b, {.env = {0.03, 0.4}, .cutoff = {700, 400, 0.8}, .gain = 0.6f, .seed = 53});
  add_noise(b, {.env = {0.02, 0.2},
                .mode = filter_mode::high,
                .cutoff = fixed(5000),
                .gain = 0.05f,
                .seed = 54});
}

// Crack, a body whose brightness falls away, a sub thump, crackling debris and a long
// rumble; `size` stretches it all, `brightness` lifts the crack and the body.
void explosion(sample_buffer& b, float size, float brightness, std::uint64_t seed) {
  add_noise(b, {.env = {0.0005, 0.012 * size},
                .mode = filter_mode::band,
                .cutoff = fixed(2500 * brightness),
                .q = 0.7f,
                .gain = 0.6f * brightness,
                .seed = seed});
  add_noise(b, {.env = {0.002, 0.33 * size},
                .cutoff = {3500 * brightness, 160, 0.15 * size},
                .q = 0.8f,
                .seed = seed + 1});
  add_tone(b, {.env = {0.002, 0.25 * size}, .pitch = {85, 28, 0.08 * size}, .gain = 1.1f});
  // At size 1 this needs 0.05 + 6.9 * 0.45 = 3.155 s and the 2.8 s clip cuts its last part. A new
  // size needs a recipe length to suit, or more of the rumble is lost.
  add_noise(
      b,
      {.env = {0.05 * size, 0.45 * size}, .cutoff = fixed(130), .gain = 0.55f, .seed = seed + 2});
  clip_noise debris(seed + 3);
  // Size 1 gives 30 pops with seeds from seed + 10 to seed + 39, so base seeds 100 apart keep the
  // explosions from sharing noise.
  int pops = static_cast<int>(30 * size);
  for (int i = 0; i < pops; ++i) {
    float u = debris.unit();
    // Squaring u crowds the pops together: at size 1, u = 0.5 lands at 0.195 s, so about half of
    // them fall in the first quarter of the 0.7 s span.
    double t = 0.02 + 0.7 * size * u * u;  // denser early
    // Braced initialisers are evaluated in the order written, so decay, cutoff and gain take their
    // draws from `debris` in a fixed order. Moving or adding a draw changes all the pops after it.
    add_noise(b, {.start = t,
                  .env = {0.0003, debris.between(0.002f, 0.006f)},
                  .mode = filter_mode::band,
                  .cutoff = fixed(debris.between(1200, 3500)),
                  .q = 1.5f,
                  .gain = debris.between(0.1f, 0.35f) * static_cast<float>(std::exp(-t / size)),
                  .seed = seed + 10 + static_cast<std::uint64_t>(i)});
  }
}

// A dull thud and a metal clank of inharmonic partials; `variant` picks the panel.
void hit(sample_buffer& b, int variant) {
  // `variant` indexes this array unchecked and must be 0, 1 or 2.
  constexpr std::array<float, 3> fundamentals{620, 700, 540};
  // Ratios that are not whole numbers make it sound like struck metal and not like a note: variant
  // 0 rings at 620, 911, 1296 and 1711 Hz, the higher ones quieter and shorter.
  constexpr std::array<float, 4> ratios{1, 1.47f, 2.09f, 2.76f};
  constexpr std::array<float, 4> gains{0.35f, 0.22f, 0.14f, 0.08f};
  constexpr std::array<double, 4> decays{0.07, 0.05, 0.04, 0.03};
  auto seed = static_cast<std::uint64_t>(60 + 10 * variant);
  add_noise(b, {.env = {0.0005, 0.02}, .cutoff = {1800, 500, 0.02}, .gain = 0.7f, .seed = seed});
  for (std::size_t p = 0; p < ratios.size(); ++p)
    add_tone(b, {.env = {0.0005, decays[p]},
                 .pitch = fixed(fundamentals[static_cast<std::size_t>(variant)] * ratios[p]),
                 .gain = gains[p]});
  add_noise(b, {.env = {0.0003, 0.004},
                .mode = filter_mode::band,
                .cutoff = fixed(3800),
                .q = 1.0f,
                .gain = 0.35f,
                .seed = seed + 1});
}

// A low roar with slow swells and crackles scattered round the 3 s loop.
void burning(sample_buffer& b) {
  // The swells fit the 3 s loop: 2/3 Hz makes 2 cycles and the 1 Hz of the next bed makes 3.
  add_noise_bed(b,
                {.env = steady(2.0 / 3.0, 0.25f), .cutoff = fixed(380), .gain = 0.55f, .seed = 71});
  add_noise_bed(b, {.env = steady(1.0, 0.3f),
                    .mode = filter_mode::band,
                    .cutoff = fixed(900),
                    .q = 0.6f,
                    .gain = 0.2f,
                    .seed = 72});
  clip_noise sparks(73);
  for (int i = 0; i < 90; ++i) {
    // The gain is this value squared, from 0.16 to 0.64, which leaves most crackles quiet with a
    // few loud ones. It is drawn before the start, decay and cutoff.
    float g = sparks.between(0.4f, 0.8f);
    // A crackle that starts near the end of the loop goes on at its beginning, so none is cut off.
    add_noise(b, {.start = sparks.between(0, static_cast<float>(b.seconds())),
                  .env = {0.0002, sparks.between(0.0015f, 0.005f)},
                  .mode = filter_mode::band,
                  .cutoff = fixed(sparks.between(1500, 4500)),
                  .q = 1.4f,
                  .gain = g * g,
                  .seed = 200 + static_cast<std::uint64_t>(i)});
  }
}

void ui_tick(sample_buffer& b) {
  add_tone(b, {.env = {0.0008, 0.012}, .pitch = {2100, 1900, 0.02}});
  // An octave below the first tone's starting pitch. It would last 0.139 s, so the 0.1 s clip cuts
  // it and the end fade shapes its close.
  add_tone(b, {.env = {0.001, 0.02}, .pitch = fixed(1050), .gain = 0.5f});
  add_noise(b, {.env = {0.0002, 0.002},
                .mode = filter_mode::band,
                .cutoff = fixed(5000),
                .q = 1.0f,
                .gain = 0.2f,
                .seed = 81});
}

// A rising arpeggio into a held C major chord.
void mission_win(sample_buffer& b) {
  constexpr std::array<int, 4> arpeggio{72, 76, 79, 84};
  constexpr double step = 0.11;
  for (std::size_t i = 0; i < arpeggio.size(); ++i)
    add_tone(b, {.start = step * static_cast<double>(i),
                 .env = {0.004, 0.12},
                 .pitch = fixed(midi_frequency(arpeggio[i])),
                 .partials = mellow_square,
                 .damping = 6,
                 .gain = 0.5f});
  // The last arpeggio note starts at 0.33 s, so the chord follows after 0.15 s, slightly longer
  // than a step. Its tones outlast the 3 s clip and end in the fade.
  constexpr double chord_start = 0.48;
  constexpr std::array<int, 4> chord{72, 76, 79, 84};
  for (int note : chord)
    add_tone(b, {.start = chord_start,
                 .env = {0.008, 0.55},
                 .pitch = fixed(midi_frequency(note)),
                 .partials = mellow_square,
                 .damping = 2,
                 .vibrato_rate = 5.5,
                 .vibrato_depth = 0.004f,
                 .gain = note == 84 ? 0.25f : 0.35f});
  add_tone(b, {.start = chord_start,
               .env = {0.01, 0.6},
               .pitch = fixed(midi_frequency(48)),
               .partials = {1, 0.4f, 0.2f, 0, 0, 0},
               .gain = 0.5f});
  add_noise(b, {.start = chord_start,
                .env = {0.005, 0.15},
                .mode = filter_mode::high,
                .cutoff = fixed(6000),
                .gain = 0.06f,
                .seed = 91});
}

// Three falling steps and a long last note sagging a semitone with a wobble.
void mission_lose(sample_buffer& b) {
  constexpr std::array<int, 3> steps{67, 66, 65};
  constexpr double step = 0.32;
  for (std::size_t i = 0; i < steps.size(); ++i)
    add_tone(b, {.start = step * static_cast<double>(i),
                 .env = {0.01, 0.2},
                 .pitch = fixed(midi_frequency(steps[i])),
                 .partials = warm,
                 .gain = 0.5f});
  // One step after the third note, at 0.96 s.
  constexpr double last = 3 * step;
  // With a time constant of 0.8 s the pitch has covered about 92 percent of the semitone when the
  // clip ends at 3 s.
  add_tone(b, {.start = last,
               .env = {0.02, 0.45},
               .pitch = {midi_frequency(64), midi_frequency(63), 0.8},
               .partials = warm,
               .vibrato_rate = 5,
               .vibrato_depth = 0.012f,
               .gain = 0.55f});
  add_tone(b, {.start = last,
               .env = {0.02, 0.5},
               .pitch = fixed(midi_frequency(40)),
               .partials = {1, 0.3f, 0, 0, 0, 0},
               .gain = 0.4f});
}

// Eight bars at 140 beats a minute in A minor: Am F C G Am F G E. Bass in eighths, kick,
// snare, hats, a soft pad, and an arpeggio over the second half.
constexpr double music_beat = 60.0 / 140.0;
// The recipe's length is computed from this as well: 8 * 4 * 60 / 140, about 13.71 s. Raising it
// without adding chords to `bars` still compiles, and the extra bars would hold note 0.
constexpr int music_bars = 8;

void battle_music(sample_buffer& b) {
  struct bar_chord {
    int bass;
    std::array<int, 3> tones;
  };
  constexpr std::array<bar_chord, music_bars> bars{{{45, {57, 60, 64}},
                                                    {41, {57, 60, 65}},
                                                    {48, {60, 64, 67}},
                                                    {43, {59, 62, 67}},
                                                    {45, {57, 60, 64}},
                                                    {41, {57, 60, 65}},
                                                    {43, {59, 62, 67}},
                                                    {40, {59, 64, 68}}}};
  // Semitones above the bar's bass note: 12 is the octave and 7 the fifth.
  constexpr std::array<int, 8> bass_steps{0, 0, 12, 0, 0, 12, 0, 7};
  // Indexes into the four-note `arp` built for each bar, one for each sixteenth.
  constexpr std::array<std::size_t, 16> arp_steps{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 1};
  const double eighth = music_beat / 2;
  const double sixteenth = music_beat / 4;
  // Counts up through the noise layers in the order they are queued, so inserting one gives all
  // later ones different noise.
  std::uint64_t seed = 1000;
  for (int bar = 0; bar < music_bars; ++bar) {
    const bar_chord& c = bars[static_cast<std::size_t>(bar)];
    double t0 = bar * 4 * music_beat;
    for (std::size_t i = 0; i < bass_steps.size(); ++i)
      add_tone(b, {.start = t0 + eighth * static_cast<double>(i),
                   .env = {0.003, 0.12},
                   .pitch = fixed(midi_frequency(c.bass + bass_steps[i])),
                   .partials = soft_saw,
                   .damping = 12,
                   .gain = 0.45f});
    std::vector<double> kicks{0, 2 * music_beat};
    // Bars 4 and 8 get a third kick on their last eighth, leading into the next bar.
    if (bar % 4 == 3) kicks.push_back(7 * eighth);
    for (double k : kicks) {
      add_tone(b, {.start = t0 + k, .env = {0.001, 0.12}, .pitch = {150, 45, 0.025}, .gain = 0.9f});
      add_noise(b, {.start = t0 + k,
                    .env = {0.0003, 0.002},
                    .mode = filter_mode::band,
                    .cutoff = fixed(3000),
                    .gain = 0.15f,
                    .seed = seed++});
    }
    for (double s : {music_beat, 3 * music_beat}) {
      add_noise(b, {.start = t0 + s,
                    .env = {0.001, 0.07},
                    .mode = filter_mode::band,
                    .cutoff = fixed(1900),
                    .q = 0.8f,
                    .gain = 0.5f,
                    .seed = seed++});
      add_tone(b, {.start = t0 + s, .env = {0.001, 0.04}, .pitch = fixed(185), .gain = 0.3f});
    }
    // A roll into the loop's restart: eight sixteenths fill the last two beats, with the gain
    // rising from 0.15 to 0.395.
    if (bar == music_bars - 1)
      for (int i = 0; i < 8; ++i)
        add_noise(b, {.start = t0 + 2 * music_beat + sixteenth * i,
                      .env = {0.001, 0.05},
                      .mode = filter_mode::band,
                      .cutoff = fixed(2000),
                      .q = 0.8f,
                      .gain = 0.15f + 0.035f * static_cast<float>(i),
                      .seed = seed++});
    for (int i = 0; i < 8; ++i) {
      bool off_beat = i % 2 == 1;
      add_noise(b, {.start = t0 + eighth * i,
                    .env = {0.0005, off_beat ? 0.035 : 0.012},
                    .mode = filter_mode::high,
                    .cutoff = fixed(7500),
                    .gain = off_beat ? 0.13f : 0.09f,
                    .seed = seed++});
    }
    // Each pad note lasts 0.15 + 6.9 * 0.4 = 2.91 s against a bar of 1.71 s, so chords blend into
    // the next one, and the last bar's wraps into the first.
    for (int note : c.tones)
      add_tone(b, {.start = t0,
                   .env = {0.15, 0.4},
                   .pitch = fixed(midi_frequency(note)),
                   .partials = {1, 0.3f, 0.15f, 0.05f, 0, 0},
                   .vibrato_rate = 4,
                   .vibrato_depth = 0.003f,
                   .gain = 0.1f});
    if (bar >= music_bars / 2) {
      // The chord an octave up, then its lowest tone two octaves up: {57, 60, 64} becomes 69, 72,
      // 76, 81.
      std::array<int, 4> arp{c.tones[0] + 12, c.tones[1] + 12, c.tones[2] + 12, c.tones[0] + 24};
      for (std::size_t i = 0; i < arp_steps.size(); ++i)
        add_tone(b, {.start = t0 + sixteenth * static_cast<double>(i),
                     .env = {0.002, 0.07},
                     .pitch = fixed(midi_frequency(arp[arp_steps[i]])),
                     .partials = mellow_square,
                     .damping = 8,
                     .gain = 0.16f});
    }
  }
}

// The menu's: eight slow bars at 72 beats a minute, C Am F G twice, a soft pad over a held
// bass with a plucked note on each beat, quiet enough to talk over.
constexpr double menu_beat = 60.0 / 72.0;
// Sets the recipe's length too: 8 * 4 * 60 / 72, about 26.67 s. It should stay a multiple of the
// four chords, or the loop restarts in the middle of the progression.
constexpr int menu_bars = 8;

void menu_music(sample_buffer& b) {
  struct bar_chord {
    int bass;
    std::array<int, 4> tones;
  };
  constexpr std::array<bar_chord, 4> chords{{{36, {60, 64, 67, 71}},
                                             {45, {57, 60, 64, 67}},
                                             {41, {57, 60, 65, 69}},
                                             {43, {59, 62, 67, 71}}}};
  // Indexes into the chord's tones, played an octave up: for the first chord the plucks are 83,
  // 76, 79 and 72.
  constexpr std::array<std::size_t, 4> pluck_steps{3, 1, 2, 0};
  for (int bar = 0; bar < menu_bars; ++bar) {
    const bar_chord& c = chords[static_cast<std::size_t>(bar) % chords.size()];
    const double t0 = bar * 4 * menu_beat;
    add_tone(b, {.start = t0,
                 .env = {0.05, 2.0},
                 .pitch = fixed(midi_frequency(c.bass)),
                 .partials = warm,
                 .gain = 0.35f});
    // These notes last 0.6 + 6.9 * 2.4 = 17.16 s, about five bars, so several chords sound at once
    // and the later bars' tails wrap round to the loop's start.
    for (int note : c.tones)
      add_tone(b, {.start = t0,
                   .env = {0.6, 2.4},
                   .pitch = fixed(midi_frequency(note)),
                   .partials = warm,
                   .vibrato_rate = 4.5,
                   .vibrato_depth = 0.002f,
                   .gain = 0.12f});
    for (std::size_t beat = 0; beat < pluck_steps.size(); ++beat)
      add_tone(b, {.start = t0 + menu_beat * static_cast<double>(beat),
                   .env = {0.004, 0.35},
                   .pitch = fixed(midi_frequency(c.tones[pluck_steps[beat]] + 12)),
                   .partials = mellow_square,
                   .damping = 6,
                   .gain = 0.1f});
  }
}

struct recipe {
  // Views a string literal, so it stays valid for the whole run, also in the list
  // synthesised_clip_names() hands out.
  std::string_view name;
  double seconds;
  // Makes the buffer circular and marks the finished clip as a seamless loop.
  bool loop;
  clip_kind kind;
  float peak;   // of full scale
  float drive;  // soft clipping for punch; 0 for none
  void (*build)(sample_buffer&);
};

// The size must match the number of entries: with too few the rest are blank recipes whose `build`
// is null. Makers keep references into this array.
const std::array<recipe, 18> recipes{{
    {"engine", 2.0, true, clip_kind::world, 0.5f, 0, engine},
    {"machinegun", 0.4, true, clip_kind::world, 0.8f, 1.6f, machinegun},
    {"shootgun", 1.0, false, clip_kind::world, 0.9f, 2.0f, shootgun},
    {"sniper", 2.2, false, clip_kind::world, 0.95f, 1.8f, sniper},
    {"missile_launch", 1.8, false, clip_kind::world, 0.85f, 0, missile_launch},
    {"explosion_small", 1.85, false, clip_kind::world, 0.9f, 2.4f,
     [](sample_buffer& b) { explosion(b, 0.6f, 1.0f, 300); }},
    {"explosion_mid", 2.8, false, clip_kind::world, 0.95f, 2.4f,
     [](sample_buffer& b) { explosion(b, 1.0f, 1.0f, 400); }},
    {"explosion_big", 3.8, false, clip_kind::world, 0.95f, 2.4f,
     [](sample_buffer& b) { explosion(b, 1.4f, 0.9f, 500); }},
    {"explosion_missile", 2.6, false, clip_kind::world, 0.95f, 2.4f,
     [](sample_buffer& b) { explosion(b, 0.9f, 1.3f, 600); }},
    {"hit_0", 0.4, false, clip_kind::world, 0.8f, 0, [](sample_buffer& b) { hit(b, 0); }},
    {"hit_1", 0.4, false, clip_kind::world, 0.8f, 0, [](sample_buffer& b) { hit(b, 1); }},
    {"hit_2", 0.4, false, clip_kind::world, 0.8f, 0, [](sample_buffer& b) { hit(b, 2); }},
    {"burning", 3.0, true, clip_kind::world, 0.55f, 0, burning},
    {"ui_tick", 0.1, false, clip_kind::interface, 0.45f, 0, ui_tick},
    {"mission_win", 3.0, false, clip_kind::interface, 0.7f, 0, mission_win},
    {"mission_lose", 3.0, false, clip_kind::interface, 0.7f, 0, mission_lose},
    {"battle_music", music_bars * 4 * music_beat, true, clip_kind::music, 0.8f, 0, battle_music},
    {"menu_music", menu_bars * 4 * menu_beat, true, clip_kind::music, 0.8f, 0, menu_music},
}};

// The order matters: soft clipping, then centring or fading, and the final peak measured last,
// since the earlier steps change it. Works on the buffer in place, so it is meant to run once.
synthesised_clip finish(sample_buffer& b, const recipe& r) {
  std::vector<float>& s = b.samples();
  auto peak_of = [&] {
    float m = 0;
    for (float x : s) m = std::max(m, std::abs(x));
    return m;
  };
  // Dividing by the peak puts samples in -1..1, and dividing by tanh(drive) keeps the loudest at 1
  // while quieter ones rise: with drive 2.4, a sample at 0.5 comes out at about 0.85.
  if (r.drive > 0) {
    float m = peak_of();
    float norm = std::tanh(r.drive);
    if (m > 0)
      for (float& x : s) x = std::tanh(r.drive * x / m) / norm;
  }
  if (b.circular()) {
    // A loop gets its constant offset removed instead of a fade, which would leave a dip at every
    // turn. Shifting all samples alike keeps the seam intact.
    double mean = 0;
    for (float x : s) mean += x;
    mean /= static_cast<double>(s.size());
    for (float& x : s) x -= static_cast<float>(mean);
  } else {
    // 1323 samples at a rate of 44100, or the whole clip if it is shorter. The loop walks back
    // from the end, so the very last sample is multiplied by 0.
    long fade = std::min(b.size(), std::lround(end_fade_seconds * b.rate()));
    for (long i = 0; i < fade; ++i)
      s[static_cast<std::size_t>(b.size() - 1 - i)] *= static_cast<float>(i) / fade;
  }
  float m = peak_of();
  // A silent clip gets scale 0 and stays silent instead of dividing by zero.
  float scale = m > 0 ? r.peak * full_scale / m : 0;
  synthesised_clip out;
  out.kind = r.kind;
  out.seamless_loop = r.loop;
  out.samples.reserve(s.size());
  for (float x : s) out.samples.push_back(static_cast<std::int16_t>(std::lround(x * scale)));
  return out;
}

}  // namespace

const std::vector<std::string_view>& synthesised_clip_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const recipe& r : recipes) n.push_back(r.name);
    return n;
  }();
  return names;
}

std::optional<synthesised_clip> synthesise_clip(std::string_view name, int sample_rate) {
  // For an unknown name the maker is done at once and take() returns nullopt.
  clip_maker maker(name, sample_rate);
  while (!maker.done()) maker.step();
  return maker.take();
}

struct clip_maker::state {
  const recipe& r;
  sample_buffer b;
};

clip_maker::clip_maker(std::string_view name, int sample_rate) {
  for (const recipe& r : recipes)
    if (r.name == name) {
      s_.reset(new state{r, sample_buffer(sample_rate, r.seconds, r.loop)});
      // The state must exist before this call, as the recipe queues into its buffer. Nothing is
      // rendered yet, and when no name matches s_ stays empty.
      r.build(s_->b);
    }
}

// Defined here, after `state`, because destroying it needs the complete type.
clip_maker::~clip_maker() = default;
clip_maker::clip_maker(clip_maker&&) noexcept = default;
clip_maker& clip_maker::operator=(clip_maker&&) noexcept = default;

// Also true for an unknown name and after take(), so a loop of step() until done() always ends.
bool clip_maker::done() const { return !s_ || s_->b.rendered(); }

void clip_maker::step() {
  if (!done()) s_->b.render_next_layer();
}

// Does not wait for done(): called early, it finishes the layers rendered so far and drops the
// rest. A second call returns nullopt.
std::optional<synthesised_clip> clip_maker::take() {
  if (!s_) return std::nullopt;
  synthesised_clip clip = finish(s_->b, s_->r);
  s_.reset();
  return clip;
}

}  // namespace af
