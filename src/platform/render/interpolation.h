#pragma once
// Smooth drawing between physics steps. Bodies move in 0.02 s steps while frames come at the
// display's rate; each body-moved object is drawn between where its last two steps left it,
// by how far game time has gone past the last step. Code that moves an object after the step
// (a hit jolt) keeps its effect: the drawn position is the current one plus an offset.
// Nothing here writes to the world.
#include <cstdint>
#include <unordered_map>

#include "platform/core/math.h"

namespace af {

class world;
class scene_object;

class interpolation {
 public:
  // After each physics step: where every object with an enabled body now is. Objects without
  // one any more are forgotten.
  void record(const world& w);
  // Drawn position minus current position, `alpha` (0..1) of the way from the step before
  // the last to the last. Zero for objects that are not interpolated: new ones, and those
  // whose last step jumped further than their velocity explains (a respawn).
  vec3 offset(const scene_object& o, float alpha) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct entry {
    vec3 previous{0};
    vec3 current{0};
    std::uint64_t step = 0;
  };
  void record_tree(const scene_object& o);

  std::unordered_map<std::uint64_t, entry> entries_;  // by object serial
  std::uint64_t steps_ = 0;
};

}  // namespace af
