#pragma once
// A fight between two computer-flown sides over the terrain, for tests, benchmarks and
// `airfight --headless --scene skirmish`. At start it brings in the effects object and lines
// both sides up facing each other (or, in a furball, scatters them over the battle area at
// seeded random places and headings); it is over when one side has no aircraft left. With
// respawn on, an aircraft shot down comes back after a delay where it first lined up (in a
// furball, at a new random place), and the fight goes on until the run ends.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class skirmish : public typed_component<skirmish> {
 public:
  static constexpr const char* type_name = "skirmish";

  // Aircraft per side and respawn; the command line sets them before the scene starts.
  static inline int side_a_count = 4;
  static inline int side_b_count = 4;
  static inline bool respawn = false;
  static inline bool furball = false;

  object_ref side_a;                 // root of side A's aircraft
  object_ref side_b;                 // root of side B's aircraft
  object_ref explo;                  // the effects template
  std::vector<object_ref> aircraft;  // templates, used in turn along each formation
  float separation = 300;            // between the two formations
  float spacing = 40;                // between wing-mates, and between rows
  int columns = 8;                   // aircraft per row; further rows line up behind
  float altitude = 120;              // of the lowest aircraft
  float altitude_step = 10;          // climbs from wing-mate to wing-mate, four steps
  float respawn_delay = 5;           // seconds from a shot-down to its replacement
  float furball_size = 1000;         // side of the square, centred on the origin, of a furball
  float furball_height = 200;        // a furball's aircraft fly up to this above `altitude`

  static void describe(describer<skirmish>& d);
  void start() override;
  void update() override;

  // Aircraft still flying (wrecks in their crash dive no longer count).
  int alive_a() const;
  int alive_b() const;
  // The other side's aircraft shot down.
  int kills_a() const { return b_.made - alive_b(); }
  int kills_b() const { return a_.made - alive_a(); }
  bool over() const { return spawned_ && !respawning_ && (alive_a() == 0 || alive_b() == 0); }

 private:
  // A place in a side's formation and the aircraft flying from it.
  struct slot {
    int index = 0;
    object_ref plane;
    double respawn_due = -1;  // set once its aircraft is down
  };
  // Rows face the other side from `front` (signed: the side of the origin it is on).
  struct formation {
    object_ref root;
    int count = 0;
    float front = 0;
    float heading = 0;
    std::vector<slot> slots;
    int made = 0;  // aircraft brought in, first line-up and replacements
  };

  void spawn_side(formation& f);
  void expect_aircraft();
  scene_object* spawn_at(formation& f, int index);
  // Where and facing which way the aircraft of a place in the formation starts.
  vec3 lined_up_position(const formation& f, int index) const;
  vec3 scattered_position();
  void respawn_downed(formation& f);

  bool spawned_ = false;
  bool respawning_ = false;
  formation a_;
  formation b_;
};

}  // namespace af
