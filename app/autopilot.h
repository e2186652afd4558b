#pragma once
// Flies the player's aircraft in headless runs the way a player would: through the input
// service only, with the keys and the game-pad stick that the battle camera's controls read.
// It chases the nearest enemy, fires whatever weapon the geometry allows, boosts to close in,
// throws a cobra at a pursuer, and keeps off the ground, out of the sky's ceiling and inside
// the battle area.
//
// The decisions are a plain function of one frame's view of the battle (the `pilot`), so they
// can be tried without a world; the `keyboard` turns them into key presses with the timing the
// controls expect.
#include <cstdint>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/input/input_service.h"

namespace af {

class cam_sys;
class terrain;

class autopilot : public world_system {
 public:
  // What the pilot knows of one enemy aircraft.
  struct enemy_view {
    std::uint64_t id = 0;
    vec3 position{0};
    vec3 velocity{0};
    vec3 forward{0, 0, 1};
    float radius = 2;  // of its hull, for the line-of-fire tests
  };

  // The own aircraft and its surroundings in one frame.
  struct view {
    float time = 0;
    vec3 position{0};
    vec3 forward{0, 0, 1};
    vec3 up{0, 1, 0};
    vec3 velocity{0};
    float turn_rate = 60;  // plane_rot: degrees per second at full stick
    float max_climb = 30;  // max_upangle
    float ground_below = 0;
    float ground_ahead = 0;  // highest land under the next seconds of straight flight
    float energy_left = 0;
    bool energy_locked = false;
    bool body_at_rest = true;  // no cobra under way: weapons fire, a cobra may start
    bool sniper_mode = false;
    float gun_range = 130;
    float gun_heat = 0;
    float gun_heat_max = 10;
    bool gun_locked = false;
    float shotgun_range = 0;  // 0: not fitted
    bool shotgun_ready = false;
    float sniper_range = 0;  // 0: not fitted
    bool sniper_ready = false;
    bool has_missiles = false;
    bool missiles_ready = false;
    std::vector<enemy_view> enemies;
  };

  // One frame of hands on the controls.
  struct command {
    vec2 stick{0};  // the axes wanted, -1..1 each
    bool fire = false;
    bool boost = false;
    bool cobra = false;
    bool shotgun = false;
    bool missile = false;
    bool sniper_shot = false;  // into sniper mode and fire in the same frame
  };

  // The decisions, with the little they remember between frames.
  class pilot {
   public:
    command decide(const view& v);

   private:
    // Where one enemy sits from the own aircraft: the sums several decisions read.
    struct sighting {
      float distance;
      float cosine;  // of the angle off the nose
      float along;   // distance along the nose line
      float off;     // and off it
    };

    void sight_enemies(const view& v);
    bool in_line(const view& v, float range, float min_range, float tolerance_scale,
                 float tolerance_margin) const;
    const enemy_view* choose_target(const view& v);
    // The heading and climb wanted, in degrees.
    struct course {
      float heading;
      float climb;
    };

    course wanted_course(const view& v, const enemy_view* target) const;
    vec2 steer(const view& v, course wanted) const;
    void choose_weapons(const view& v, command& c);
    void choose_manoeuvres(const view& v, const enemy_view* target, command& c);

    std::vector<sighting> sights_;  // this frame's, one per enemy in the view's order
    std::uint64_t target_id_ = 0;
    bool gun_cooling_ = false;
    bool boosting_ = false;
    float last_cobra_ = -1000;
  };

  // Presses and holds the keys the controls read: "j" gun, "space" boost (two presses within
  // 0.3 s: cobra), "l" shotgun, "i" missile, "k" sniper mode, and the stick.
  class keyboard {
   public:
    void feed(input_service& in, const command& c, bool sniper_mode, float now);
    // Lets go of every key and centres the stick.
    void release(input_service& in);

   private:
    void hold(input_service& in, const char* key, bool& held, bool want);
    void boost(input_service& in, const command& c, float now);

    bool gun_held_ = false;
    bool boost_held_ = false;
    int cobra_taps_left_ = 0;
    float last_boost_press_ = -1000;
    bool released_ = true;
  };

  // Adds an autopilot to the world; it flies whatever aircraft the main camera's controls
  // steer, whenever they steer one.
  static autopilot& attach(world& w);

  void before_frame(world& w) override;

  // The highest land anywhere on a terrain, its grid read once while the same terrain stays.
  class land_top {
   public:
    float of(terrain& land);

   private:
    ref<terrain> land_;
    float low_ = 0, high_ = 0;
  };

  // The controls on the main camera, searched for by tag only once that camera is gone,
  // switched off or no longer the main one.
  class main_controls {
   public:
    const cam_sys* of(const world& w);

   private:
    ref<cam_sys> controls_;
  };

 private:
  pilot pilot_;
  land_top land_top_;
  main_controls main_controls_;
  keyboard keyboard_;
  view view_;  // this frame's, kept for its room
};

}  // namespace af
