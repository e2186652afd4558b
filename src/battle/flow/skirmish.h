#pragma once
// A fight between two computer-flown sides over the terrain, for tests, benchmarks and
// `airfight --headless --scene skirmish`. At start it brings in the effects object and lines
// both sides up facing each other; it is over when one side has no aircraft left.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class skirmish : public typed_component<skirmish> {
 public:
  static constexpr const char* type_name = "skirmish";

  // Aircraft per side; the command line sets them before the scene starts.
  static inline int side_a_count = 4;
  static inline int side_b_count = 4;

  object_ref side_a;                 // root of side A's aircraft
  object_ref side_b;                 // root of side B's aircraft
  object_ref explo;                  // the effects template
  std::vector<object_ref> aircraft;  // templates, used in turn along each formation
  float separation = 300;            // between the two formations
  float spacing = 40;                // between wing-mates, and between rows
  int columns = 8;                   // aircraft per row; further rows line up behind
  float altitude = 120;              // of the lowest aircraft
  float altitude_step = 10;          // climbs from wing-mate to wing-mate, four steps

  static void describe(describer<skirmish>& d);
  void start() override;

  // Aircraft still flying (wrecks in their crash dive no longer count).
  int alive_a() const;
  int alive_b() const;
  // The other side's aircraft shot down.
  int kills_a() const { return started_b_ - alive_b(); }
  int kills_b() const { return started_a_ - alive_a(); }
  bool over() const { return spawned_ && (alive_a() == 0 || alive_b() == 0); }

 private:
  // Rows face the other side from `front` (signed: the side of the origin it is on).
  int spawn_side(scene_object& root, int count, float front, float heading);

  bool spawned_ = false;
  int started_a_ = 0;
  int started_b_ = 0;
};

}  // namespace af
