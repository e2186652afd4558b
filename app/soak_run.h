#pragma once
// `airfight --headless --soak N`: N autopilot sorties in a row in one process, each launched
// from the menu with a mission or an ace duel, an aircraft and a battle seed drawn from --seed,
// flown to its score screen and back to the menu. The menu loaded afresh then must hold what it
// held before the first sortie (objects, components, timers, routines), and resident memory
// must stay flat once the first sorties have filled the caches. One JSON line per sortie, then
// a verdict line; exit code 1 when anything came back different.
#include <cstdint>

#include "command_line.h"
#include "platform/core/random_source.h"
#include "platform/core/world.h"

namespace af {

struct soak_pick {
  int mission = 0;
  bool ace = false;
  int plane = 0;
  std::uint64_t seed = 1;
};

// The next sortie from the soak's own random source.
soak_pick pick_sortie(random_source& picks, int plane_count);

// What the menu scene holds; equal before and after a sortie when nothing leaked into it.
struct scene_census {
  std::size_t objects = 0;
  std::size_t components = 0;
  std::size_t timers = 0;
  std::size_t routines = 0;
  bool operator==(const scene_census&) const = default;
};
scene_census census_of(const world& w);

// Resident memory has grown too much when the last sortie ends above the warmed-up figure by
// more than the margin.
bool resident_memory_grew(std::int64_t warm_kib, std::int64_t last_kib);

int run_soak(world& w, const launch_options& o);

}  // namespace af
