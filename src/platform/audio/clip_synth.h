#pragma once
// No recordings ship with the game: every clip content names is synthesised at start from
// layered noise bursts, tones and envelopes. The same name and rate give the same samples.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace af {

enum class clip_kind {
  world,      // placed in the scene, fades with distance
  interface,  // heard the same wherever the listener is (menu ticks, jingles)
  music,      // like interface, but outside the effects volume
};

struct synthesised_clip {
  std::vector<std::int16_t> samples;  // mono
  clip_kind kind = clip_kind::world;
  // Made to repeat: the last sample leads into the first without a step.
  bool seamless_loop = false;
};

// Every clip the synthesiser knows, in a fixed order.
const std::vector<std::string_view>& synthesised_clip_names();
// Empty for a name it does not know.
std::optional<synthesised_clip> synthesise_clip(std::string_view name, int sample_rate);

// One clip made a layer at a time, for a build without threads to spread over frames: every
// step() adds one layer of it. The clip is the one synthesise_clip gives.
class clip_maker {
 public:
  // A name it does not know is done at once and gives nothing.
  clip_maker(std::string_view name, int sample_rate);
  ~clip_maker();
  clip_maker(clip_maker&&) noexcept;
  clip_maker& operator=(clip_maker&&) noexcept;

  bool done() const;
  void step();
  // Once done.
  std::optional<synthesised_clip> take();

 private:
  struct state;
  std::unique_ptr<state> s_;
};

}  // namespace af
