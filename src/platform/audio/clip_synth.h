#pragma once
// No recordings ship with the game: every clip content names is synthesised at start from
// layered noise bursts, tones and envelopes. The same name and rate give the same samples.
#include <cstdint>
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

}  // namespace af
