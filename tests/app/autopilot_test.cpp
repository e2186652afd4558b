/*
 * Checks the autopilot in three parts: the pilot that turns a view of the battle into a command,
 * the keyboard that turns commands into key presses, and the land_top height mark. The steering
 * tests close a loop: decide() reads the view, its stick moves kinematic_flight, and that writes
 * position, nose direction and ground readings back into the same view. Pilot and keyboard
 * remember things between calls, so tests of that memory keep one object, while the table tests
 * start each row with a fresh one.
 */
#include "autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_service.h"
#include "platform/physics/physics.h"
#include "test_world.h"

namespace af {
namespace {

using view = autopilot::view;
using enemy_view = autopilot::enemy_view;
using command = autopilot::command;

// Seconds per step, for flight and input frames alike; 250 steps make 5 seconds.
constexpr float dt = 0.02f;

// The own aircraft at 150 over flat land, level, heading +z, machine gun cold.
view level_flight() {
  view v;
  v.position = {0, 150, 0};
  v.forward = {0, 0, 1};
  v.velocity = {0, 0, 24};
  v.turn_rate = 70;
  v.max_climb = 40;
  v.energy_left = 5;
  return v;
}

// Without a velocity the enemy faces +z, because normalizing a zero vector would divide by zero.
// Otherwise its nose follows its motion, which the cobra test relies on to make an enemy point at
// us or past us.
enemy_view enemy_at(vec3 position, vec3 velocity = vec3(0), std::uint64_t id = 1) {
  enemy_view e;
  e.id = id;
  e.position = position;
  e.velocity = velocity;
  e.forward = velocity == vec3(0) ? vec3(0, 0, 1) : normalized(velocity);
  return e;
}

// The flight model's steering, reduced to what the pilot relies on: the stick turns the
// heading at the turn rate and the pitch at two thirds of it, within the climb limit, and the
// aircraft flies along its nose.
struct kinematic_flight {
  float heading = 0;
  float pitch = 0;  // engine Euler x: positive is nose down
  float speed = 24;
  std::function<float(float, float)> ground = [](float, float) { return 0.0f; };

  // With the turn rate of 70 from level_flight, full stick adds 1.4 degrees of heading and about
  // 0.93 of pitch per step. Pulling up lowers pitch, hence the minus. The ground is sensed after
  // the move, so the next decide() gets readings for the new position.
  void apply(view& v, vec2 stick) {
    heading += stick.x * v.turn_rate * dt;
    pitch = clamp(pitch - stick.y * v.turn_rate / 1.5f * dt, -v.max_climb, v.max_climb);
    v.forward = quat_from_euler({pitch, heading, 0}) * vec3(0, 0, 1);
    v.velocity = v.forward * speed;
    v.position += v.velocity * dt;
    v.time += dt;
    sense_ground(v);
  }
  // Looks along the level heading in half-second steps out to 4 seconds, which at speed 24 means
  // 12 to 96 units. Starting from the ground below keeps ground_ahead from being lower than that.
  // With a speed of 0 the samples all fall on the aircraft's own spot.
  void sense_ground(view& v) const {
    v.ground_below = ground(v.position.x, v.position.z);
    v.ground_ahead = v.ground_below;
    vec3 path = normalized(vec3(v.forward.x, 0, v.forward.z)) * speed;
    for (float t = 0.5f; t <= 4; t += 0.5f) {
      vec3 p = v.position + path * t;
      v.ground_ahead = std::max(v.ground_ahead, ground(p.x, p.z));
    }
  }
};

float off_nose_degrees(const view& v, vec3 point) {
  return angle_between(v.forward, point - v.position);
}

TEST(autopilot_pilot, turns_the_nose_onto_a_target_in_any_direction) {
  struct case_ {
    const char* name;
    vec3 offset;
  } cases[] = {
      {"right", {300, 0, 100}}, {"left", {-300, 0, 100}},  {"above", {0, 80, 200}},
      {"below", {0, -60, 200}}, {"behind", {10, 0, -300}}, {"behind left", {-200, 20, -200}},
  };
  for (const case_& c : cases) {
    autopilot::pilot pilot;
    kinematic_flight flight;
    flight.speed = 0;  // the target stays where it is against us
    view v = level_flight();
    v.enemies = {enemy_at(v.position + c.offset)};
    // Five seconds at 70 degrees per second allow 350 degrees of turn, enough for a target behind.
    // The steepest offset, about 22 degrees up, stays within the climb limit of 40.
    for (int i = 0; i < 250; ++i) flight.apply(v, pilot.decide(v).stick);
    EXPECT_LT(off_nose_degrees(v, v.enemies[0].position), 1.0f) << c.name;
  }
}

TEST(autopilot_pilot, the_stick_grows_with_the_error_up_to_full_and_turns_the_near_way_round) {
  // A still target seen from a still aircraft: the wanted course is the bearing itself.
  struct case_ {
    const char* name;
    float bearing, elevation;  // degrees: right of the nose, above it
    vec2 stick;
  } cases[] = {
      {"just inside full turn", 11.9f, 0, {11.9f / 12, 0}},
      {"on the full turn's edge", 12.005f, 0, {1, 0}},
      {"well right", 30, 0, {1, 0}},
      {"well left", -30, 0, {-1, 0}},
      {"behind, right of the tail", 179.9f, 0, {1, 0}},
      {"behind, left of the tail", -179.9f, 0, {-1, 0}},
      {"behind, on the tail's edge", 179.995f, 0, {1, 0}},
      {"just inside full climb", 0, 7.9f, {0, 7.9f * 1.5f / 12}},
      {"on the full climb's edge", 0, 8.005f, {0, 1}},
      {"right and well below", 40, -20, {1, -1}},
      {"left and well above", -40, 20, {-1, 1}},
  };
  for (const case_& c : cases) {
    autopilot::pilot pilot;
    view v = level_flight();
    v.velocity = vec3(0);
    const float b = c.bearing / 57.29578f, e = c.elevation / 57.29578f;
    // Bearing 0 and elevation 0 lie along +z, the nose of level_flight. With both velocities zero
    // there is nothing to lead, so the stick answers to these angles alone.
    v.enemies = {enemy_at(v.position + 200.0f * vec3(std::sin(b) * std::cos(e), std::sin(e),
                                                     std::cos(b) * std::cos(e)))};
    const vec2 stick = pilot.decide(v).stick;
    EXPECT_NEAR(stick.x, c.stick.x, 1e-3f) << c.name;
    EXPECT_NEAR(stick.y, c.stick.y, 1e-3f) << c.name;
    // The tolerance above would let 1.001 through, so the upper limit is checked exactly.
    EXPECT_LE(std::abs(stick.x), 1.0f) << c.name;
  }
}

TEST(autopilot_pilot, leads_a_crossing_target_onto_the_gun_line) {
  autopilot::pilot pilot;
  kinematic_flight flight;
  flight.speed = 0;
  view v = level_flight();
  v.velocity = vec3(0);
  // Over the 3 seconds of the run it crosses 60 units, from 40 left of the starting nose line to
  // 20 right of it.
  enemy_view e = enemy_at(v.position + vec3(-40, 0, 100), {20, 0, 0});
  float worst_late_miss = 0;
  for (int i = 0; i < 150; ++i) {
    v.enemies = {e};
    flight.apply(v, pilot.decide(v).stick);
    v.velocity = vec3(0);
    e.position += e.velocity * dt;
    // The first 2 seconds are left for swinging onto the target; the last 50 steps are the ones
    // measured.
    if (i >= 100) {
      vec3 rel = e.position - v.position;
      // Taking away the part of rel that lies along the nose leaves the distance by which the gun
      // line passes the target.
      float off = magnitude(rel - v.forward * glm::dot(rel, v.forward));
      worst_late_miss = std::max(worst_late_miss, off);
    }
  }
  // Chasing the bearing alone trails it by over 3 units at this range.
  EXPECT_LT(worst_late_miss, 1.0f);
}

TEST(autopilot_pilot, picks_its_weapons_from_the_line_of_fire) {
  struct case_ {
    const char* name;
    std::function<void(view&)> set_up;
    bool fire, shotgun, sniper, missile;
  } cases[] = {
      {"gun in range",
       [](view& v) {
         v.enemies = {enemy_at({0, 150, 100})};
       },
       true, false, false, false},
      {"gun out of range",
       [](view& v) {
         v.enemies = {enemy_at({0, 150, 140})};
       },
       false, false, false, false},
      {"gun off the line",
       [](view& v) {
         // 3.5 to the side at a distance of 100 is about 2 degrees off the nose.
         v.enemies = {enemy_at({3.5f, 150, 100})};
       },
       false, false, false, false},
      {"gun nearly hot",
       [](view& v) {
         v.gun_heat = 9.2f;
         v.enemies = {enemy_at({0, 150, 100})};
       },
       false, false, false, false},
      {"gun locked",
       [](view& v) {
         v.gun_locked = true;
         v.enemies = {enemy_at({0, 150, 100})};
       },
       false, false, false, false},
      {"shotgun close",
       [](view& v) {
         v.shotgun_range = 70;
         v.shotgun_ready = true;
         v.enemies = {enemy_at({0, 150, 20})};
       },
       true, true, false, false},
      {"shotgun too far for its cone",
       [](view& v) {
         v.shotgun_range = 70;
         v.shotgun_ready = true;
         // Still inside the shotgun's range of 70, so range is not what holds it back; the machine
         // gun goes on firing.
         v.enemies = {enemy_at({0, 150, 50})};
       },
       true, false, false, false},
      {"shotgun reloading",
       [](view& v) {
         v.shotgun_range = 70;
         v.enemies = {enemy_at({0, 150, 20})};
       },
       true, false, false, false},
      {"sniper far and lined up",
       [](view& v) {
         v.sniper_range = 500;
         v.sniper_ready = true;
         v.shotgun_range = 70;
         v.shotgun_ready = true;
         v.enemies = {enemy_at({0.5f, 150, 300})};
       },
       false, false, true, false},
      {"sniper just off the line",
       [](view& v) {
         v.sniper_range = 500;
         v.sniper_ready = true;
         v.enemies = {enemy_at({2, 150, 300})};
       },
       false, false, false, false},
      {"sniper not fitted",
       [](view& v) {
         v.enemies = {enemy_at({0, 150, 300})};
       },
       false, false, false, false},
      {"missile at an enemy in front",
       [](view& v) {
         v.has_missiles = true;
         v.missiles_ready = true;
         // About 24 degrees off the nose: too far aside for the gun, yet near enough to the front
         // for a missile.
         v.enemies = {enemy_at({40, 170, 100})};
       },
       false, false, false, true},
      {"no missile at an enemy behind",
       [](view& v) {
         v.has_missiles = true;
         v.missiles_ready = true;
         v.enemies = {enemy_at({0, 150, -60})};
       },
       false, false, false, false},
      {"nothing fires during a cobra",
       [](view& v) {
         // At this distance the gun and the shotgun both fire in the close shotgun row; the body
         // not being at rest is what silences them here.
         v.body_at_rest = false;
         v.shotgun_range = 70;
         v.shotgun_ready = true;
         v.has_missiles = true;
         v.missiles_ready = true;
         v.enemies = {enemy_at({0, 150, 20})};
       },
       false, false, false, false},
  };
  // Each row changes level_flight through set_up and asks a new pilot once, so no memory of heat
  // or of an earlier cobra carries over. All four weapons are compared in each row, so one that
  // fires alongside the expected one fails it too.
  for (const case_& c : cases) {
    view v = level_flight();
    c.set_up(v);
    command got = autopilot::pilot().decide(v);
    EXPECT_EQ(got.fire, c.fire) << c.name;
    EXPECT_EQ(got.shotgun, c.shotgun) << c.name;
    EXPECT_EQ(got.sniper_shot, c.sniper) << c.name;
    EXPECT_EQ(got.missile, c.missile) << c.name;
  }
}

// One pilot sees the whole series, since its answer depends on what came before: firing stops at
// 9.1, stays off at 8 and 7.5, resumes at 6.9 and then goes on at 8.5, hotter than readings that
// had kept it silent.
TEST(autopilot_pilot, lets_the_gun_cool_well_below_the_lock_before_firing_again) {
  autopilot::pilot pilot;
  view v = level_flight();
  v.enemies = {enemy_at({0, 150, 100})};
  std::vector<std::pair<float, bool>> heat_and_fire = {{5, true},     {9.1f, false}, {8, false},
                                                       {7.5f, false}, {6.9f, true},  {8.5f, true}};
  for (auto [heat, fire] : heat_and_fire) {
    v.gun_heat = heat;
    EXPECT_EQ(pilot.decide(v).fire, fire) << "heat " << heat;
  }
}

TEST(autopilot_pilot, leaves_sniper_mode_by_firing_and_never_holds_the_gun_there) {
  view v = level_flight();
  v.sniper_mode = true;
  // The same target makes the gun fire in the weapons table; sniper mode is the one difference.
  v.enemies = {enemy_at({0, 150, 100})};
  command c = autopilot::pilot().decide(v);
  EXPECT_TRUE(c.sniper_shot);
  EXPECT_FALSE(c.fire);
}

TEST(autopilot_pilot, keeps_clear_of_the_ground_while_chasing_a_low_target) {
  struct case_ {
    const char* name;
    std::function<float(float, float)> ground;
  } cases[] = {
      {"flat", [](float, float) { return 0.0f; }},
      // A ridge across the path, 90 high, from z = 150 on.
      {"ridge", [](float, float z) { return z > 150 && z < 260 ? 90.0f : 0.0f; }},
  };
  for (const case_& c : cases) {
    autopilot::pilot pilot;
    kinematic_flight flight;
    flight.ground = c.ground;
    view v = level_flight();
    // Starts 30 below the top of the ridge. The ground samples reach 96 units ahead, so the ridge
    // first shows up near z = 54, which leaves about 4 seconds to climb over it.
    v.position.y = 60;
    // apply() senses the ground after moving, so the first decide() needs its readings filled in
    // here.
    flight.sense_ground(v);
    float lowest = 1000;
    for (int i = 0; i < 500; ++i) {
      // A target skimming the land far ahead drags the nose down.
      v.enemies = {enemy_at({v.position.x, 0, v.position.z + 300})};
      flight.apply(v, pilot.decide(v).stick);
      // Measured over the land right below, so flying into the face of the ridge shows up as a
      // negative clearance.
      lowest = std::min(lowest, v.position.y - v.ground_below);
    }
    EXPECT_GT(lowest, 15.0f) << c.name;
  }
}

TEST(autopilot_pilot, turns_back_at_the_edge_of_the_battle_area) {
  autopilot::pilot pilot;
  kinematic_flight flight;
  view v = level_flight();
  v.position = {420, 150, 0};
  flight.heading = 90;  // outward, along +x
  // Has to agree with heading, as the first decide() reads forward before apply() derives it anew.
  v.forward = {1, 0, 0};
  // An enemy further out does not lure it over the edge.
  v.enemies = {enemy_at({600, 150, 0})};
  float furthest = 0;
  for (int i = 0; i < 1000; ++i) {
    flight.apply(v, pilot.decide(v).stick);
    furthest = std::max(furthest, v.position.x);
  }
  // At speed 24 and 70 degrees per second a full-stick turn has a radius of about 20, so a turn
  // begun at once from 420 peaks near 440.
  EXPECT_LT(furthest, 480.0f);
}

TEST(autopilot_pilot, stays_under_the_ceiling_while_a_target_climbs_away) {
  autopilot::pilot pilot;
  kinematic_flight flight;
  view v = level_flight();
  v.position.y = 370;
  float highest = 0;
  for (int i = 0; i < 500; ++i) {
    // Placed anew each step, the target cannot be reached. Following it at the climb limit of 40
    // degrees gains about 15 a second, which would take the aircraft to roughly 520 in these 10
    // seconds.
    v.enemies = {enemy_at(v.position + vec3(0, 200, 200))};
    flight.apply(v, pilot.decide(v).stick);
    highest = std::max(highest, v.position.y);
  }
  // Enemies turn back down above 400; the battle area ends at 500.
  EXPECT_LT(highest, 450.0f);
}

TEST(autopilot_pilot, boosts_to_close_in_while_energy_allows) {
  struct case_ {
    const char* name;
    float distance;
    float energy_left;
    bool locked;
    bool boost;
  } cases[] = {
      {"far", 200, 5, false, true},
      {"close", 40, 5, false, false},
      {"energy kept for a cobra", 200, 2, false, false},
      {"locked out", 200, 5, true, false},
  };
  // A new pilot per row means these are the conditions for starting a boost, not for keeping one.
  for (const case_& c : cases) {
    view v = level_flight();
    v.energy_left = c.energy_left;
    v.energy_locked = c.locked;
    v.enemies = {enemy_at({0, 150, c.distance})};
    EXPECT_EQ(autopilot::pilot().decide(v).boost, c.boost) << c.name;
  }

  // Once going, the boost is held while closing in.
  autopilot::pilot pilot;
  view v = level_flight();
  v.enemies = {enemy_at({0, 150, 200})};
  ASSERT_TRUE(pilot.decide(v).boost);
  v.enemies = {enemy_at({0, 150, 80})};
  EXPECT_TRUE(pilot.decide(v).boost);
  // A fresh pilot does not start boosting at 80, so the boost in the line above is kept up by
  // memory of the one already under way.
  EXPECT_FALSE(autopilot::pilot().decide(v).boost);
}

TEST(autopilot_pilot, throws_a_cobra_at_a_pursuer_now_and_then) {
  // An enemy 30 behind, pointing at us.
  auto pursued = [](view v) {
    v.enemies = {enemy_at({0, 150, -30}, {0, 0, 20})};
    return v;
  };
  autopilot::pilot pilot;
  view v = pursued(level_flight());
  EXPECT_TRUE(pilot.decide(v).cobra);
  // One second after the first cobra another is refused; 7 seconds after it, one is allowed.
  v.time += 1;
  EXPECT_FALSE(pilot.decide(v).cobra) << "not twice in a row";
  v.time += 6;
  EXPECT_TRUE(pilot.decide(v).cobra);

  view passing = level_flight();
  // In the same place behind us as the pursuer, but moving along +x, so enemy_at turns its nose
  // aside.
  passing.enemies = {enemy_at({0, 150, -30}, {20, 0, 0})};
  EXPECT_FALSE(autopilot::pilot().decide(passing).cobra) << "not aiming at us";
  view tired = pursued(level_flight());
  tired.energy_left = 1.4f;
  EXPECT_FALSE(autopilot::pilot().decide(tired).cobra) << "not enough energy";
  view low = pursued(level_flight());
  low.position.y = 20;
  EXPECT_FALSE(autopilot::pilot().decide(low).cobra) << "too near the ground";
}

// --- keyboard ----------------------------------------------------------------------------

class autopilot_keyboard : public ::testing::Test {
 protected:
  // One frame: the keyboard feeds, then the input service takes it in.
  void frame(const command& c, bool sniper_mode = false) {
    // The clock moves on last, so a time read after frame() is one dt later than the frame itself;
    // gaps between such times are unaffected.
    keys.feed(in, c, sniper_mode, now);
    in.begin_frame(dt);
    now += dt;
  }
  // Collects the keys that went down in this frame, not those still held, in the fixed order of
  // the list. Expected values have to follow that order, such as k before l.
  std::vector<std::string> pressed() const {
    std::vector<std::string> out;
    for (const char* k : {"j", "k", "l", "i", "space"})
      if (in.get_key_down(k)) out.push_back(k);
    return out;
  }

  autopilot::keyboard keys;
  input_service in;
  float now = 10;
};

TEST_F(autopilot_keyboard, holds_the_gun_key_while_firing_and_lets_go_after) {
  command c;
  c.fire = true;
  frame(c);
  EXPECT_TRUE(in.get_key_down("j"));
  frame(c);
  frame(c);
  EXPECT_TRUE(in.get_key("j"));
  // An empty command lets go of the key, and the release shows in that same frame.
  frame(command{});
  EXPECT_TRUE(in.get_key_up("j"));
}

TEST_F(autopilot_keyboard, a_cobra_is_two_boost_presses_within_0_3_seconds_even_while_boosting) {
  command boost;
  boost.boost = true;
  // After 0.6 seconds of boosting space is held down, so the cobra has to let go of it before it
  // can press at all.
  for (int i = 0; i < 30; ++i) frame(boost);
  ASSERT_TRUE(in.get_key("space"));
  command cobra;
  cobra.cobra = true;
  std::vector<float> presses;
  // The request lasts a single frame; the keyboard has to play out both presses by itself while
  // empty commands follow.
  frame(cobra);
  for (int i = 0; i < 20; ++i) {
    // Looked at before the next frame is fed, so a press in the cobra frame itself counts.
    if (in.get_key_down("space")) presses.push_back(now);
    frame(command{});
  }
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_LT(presses[1] - presses[0], 0.3f);
}

TEST_F(autopilot_keyboard, boost_presses_otherwise_stay_0_3_seconds_apart) {
  command boost;
  boost.boost = true;
  std::vector<float> presses;
  // Boost wanted on and off every other frame.
  for (int i = 0; i < 100; ++i) {
    // Copying this wish straight to the key would put presses 0.04 seconds apart, close enough to
    // count as a cobra.
    frame(i % 2 == 0 ? boost : command{});
    if (in.get_key_down("space")) presses.push_back(now);
  }
  // Guards the loop below, which would compare nothing with fewer than two presses.
  ASSERT_GE(presses.size(), 2u);
  for (std::size_t i = 1; i < presses.size(); ++i) EXPECT_GE(presses[i] - presses[i - 1], 0.3f);
}

TEST_F(autopilot_keyboard, taps_the_weapon_keys_once_per_request) {
  struct case_ {
    const char* name;
    command c;
    bool sniper_mode;
    std::vector<std::string> pressed;
  } cases[] = {
      {"shotgun", {.shotgun = true}, false, {"l"}},
      {"missile", {.missile = true}, false, {"i"}},
      {"sniper shot: mode and shot in one frame", {.sniper_shot = true}, false, {"k", "l"}},
      {"sniper shot from sniper mode", {.sniper_shot = true}, true, {"l"}},
  };
  for (const case_& c : cases) {
    autopilot::keyboard fresh;
    // The keyboard starts over for each row, while the input service and the clock run on.
    keys = fresh;
    frame(c.c, c.sniper_mode);
    EXPECT_EQ(pressed(), c.pressed) << c.name;
    // Without this frame a key could still be held when the next row begins, and pressing it would
    // not show as a new press.
    frame(command{});
    EXPECT_TRUE(pressed().empty()) << c.name;
    EXPECT_FALSE(in.get_key("l") || in.get_key("k") || in.get_key("i")) << c.name;
  }
}

TEST_F(autopilot_keyboard, the_stick_reads_back_as_the_wanted_axes_past_the_dead_zone) {
  // One keyboard takes the sticks in turn, so each must read back after a single frame with
  // nothing left of the one before. Values as small as 0.01 have to come through too.
  for (vec2 want : {vec2(0.3f, -0.05f), vec2(-1, 1), vec2(0, 0.01f), vec2(0.7f, 0)}) {
    frame({.stick = want});
    EXPECT_NEAR(in.get_axis("Horizontal"), want.x, 1e-5f);
    EXPECT_NEAR(in.get_axis("Vertical"), want.y, 1e-5f);
  }
}

TEST_F(autopilot_keyboard, release_lets_go_of_everything) {
  command c;
  c.fire = true;
  c.boost = true;
  c.stick = {1, 1};
  frame(c);
  keys.release(in);
  // Goes straight to begin_frame, because frame() would feed a new command on top of the release.
  in.begin_frame(dt);
  EXPECT_FALSE(in.get_key("j"));
  EXPECT_FALSE(in.get_key("space"));
  EXPECT_EQ(in.get_axis("Horizontal"), 0);
}

// The land ahead is only looked at when it could matter, judged against the highest land
// anywhere: that height must never be under the land, wherever and however the terrain lies.
// One reader serves every terrain in turn, as terrains come and go with the scenes.
TEST(autopilot_land_top, is_over_the_land_everywhere_however_the_terrain_lies) {
  // Turned upside down, the lowest valley becomes the highest land; flattened, the whole terrain
  // lies at one height.
  const struct {
    const char* name;
    vec3 at;
    vec3 scale;
  } cases[] = {{"at the origin", {0, 0, 0}, {1, 1, 1}},
               {"raised and stretched", {30, -40, 10}, {2, 3, 0.5f}},
               {"upside down", {0, 100, 0}, {1, -1, 1}},
               {"flattened", {5, 20, 5}, {1, 0, 1}}};
  test_world t;
  autopilot::land_top top;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene_object stored("land", nullptr);
    auto* grid = stored.add_component<terrain>();
    grid->columns = grid->rows = 41;
    grid->hills = 12;
    grid->hill_height = 60;
    scene_object* land = t.w.instantiate(stored, c.at, quat(1, 0, 0, 0));
    // Has to be set before the reader looks, since the mark must take the scale into account.
    land->set_local_scale(c.scale);
    terrain& ground = *land->get_component<terrain>();
    const float over = top.of(ground);
    // Starts far below any of these terrains, one of which is placed at -40, so land under zero is
    // still measured.
    float highest = -1e9f;
    // Samples 361 by 361 points, 2.5 apart. A peak between two points may lie slightly above the
    // highest one found.
    for (float x = -450; x <= 450; x += 2.5f)
      for (float z = -450; z <= 450; z += 2.5f) highest = std::max(highest, ground.height_at(x, z));
    EXPECT_GE(over, highest);
    EXPECT_LE(over, highest + 1.01f) << "too high a mark never lets the look-ahead rest";
    t.w.destroy(land);
  }
}

}  // namespace
}  // namespace af
