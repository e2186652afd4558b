/*
 * Drives the computer pilot, ai_sys, in a small test world and checks its level, target search,
 * timed repeats, evasion, decisions, ground and ceiling handling, firing and steering. Most tests
 * build a pilot with the fixture, run one frame so its creation step fills in its links, then
 * overwrite the fields under test and call a single method directly. The effects are read from the
 * pilot's action, trackspeed and move_dir and from the flight model it commands. Chances are
 * checked by repeating a call thousands of times and comparing the share with a tolerance.
 */
#include "battle/ai/ai_sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "progress/store_keys.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
#include "test_world.h"

namespace af {
namespace {

// Length of one simulation step in seconds. The schedule and steering checks use it as their
// tolerance or rate, so it has to match what t.frames(1) advances.
constexpr float frame = 0.02f;

// Bearings are measured from +z, the nose of an unrotated aircraft, toward +x: 0 gives (0, 0, 1)
// and 90 gives (1, 0, 0). The cosine of the bearing is therefore what the aim tests compare.
vec3 heading_dir(float degrees) {
  float r = glm::radians(degrees);
  return {std::sin(r), 0, std::cos(r)};
}

// A unit direction in the level plane whose cosine with +z (the nose) is `cosine`.
vec3 at_cosine(float cosine) { return {std::sqrt(1 - cosine * cosine), 0, cosine}; }

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within a suite, so the name fields write 0.105 as 0_105.
template <class C>
std::string case_name(const ::testing::TestParamInfo<C>& info) {
  return info.param.name;
}

// Aircraft that neither move nor turn by themselves (no body, no turn rate), so every change
// of attitude or command is the pilot's.
class ai_sys_test : public ::testing::Test {
 protected:
  // The ground walls are colliders, so the physics system has to be in the world before a pilot
  // looks for ground ahead.
  ai_sys_test() { t.w.add_system(std::make_unique<physics_world>()); }

  // Each call creates a new root, even for a name already used. The search tells friend from enemy
  // by root, so two calls with the same name give two opposing sides.
  scene_object& side(const char* name) { return *t.w.create_object(name); }

  // The pilot carries the "Player" tag itself and so appears in its own candidate list. Its
  // plane_speed of 10 fixes the recoil the firing tests look for: -15 for the shotgun and -10 for
  // the sniper. The links between pilot and flight model are not set here; they exist only after
  // the creation step, so run a frame before using pilot.plane_sys.
  ai_sys& aircraft(scene_object& root, vec3 pos, bool enabled = true) {
    scene_object* o = t.w.create_object("plane", &root);
    o->set_tag("Player");
    o->set_position(pos);
    auto* flight = o->add_component<plane_sys>();
    flight->plane_speed = 10;
    flight->max_upangle = 60;
    auto* pilot = o->add_component<ai_sys>();
    pilot->set_enabled(enabled);
    return *pilot;
  }

  // A bare tagged object without a flight model or pilot, so it stays where it is put. Another
  // tag, such as "dead_plane", keeps it out of the search.
  scene_object& target(scene_object& root, vec3 pos, const char* tag = "Player") {
    scene_object* o = t.w.create_object("target", &root);
    o->set_tag(tag);
    o->set_position(pos);
    return *o;
  }

  // A wall of ground across the flight path, its near face `dis` ahead of `from` along +z.
  void ground_ahead(vec3 from, float dis, const char* tag = "ground") {
    scene_object* g = t.w.create_object("ground");
    g->set_tag(tag);
    // The box is 2 thick and centred one unit beyond dis, so its near face lies exactly at dis:
    // for 20 the centre is at 21 and the face at 20.
    g->set_position(from + vec3(0, 0, dis + 1));
    auto* c = g->add_component<collider>();
    c->shape = collider::shape_kind::box;
    c->size = {200, 200, 2};
  }

  test_world t;
};

// --- skill ------------------------------------------------------------------------------

TEST_F(ai_sys_test, level_follows_progress_and_boss_scale_from_a_tenth_of_a_second_on) {
  struct level_case {
    int mission;
    float scale;
    float first_level;  // from the creation step
    float later_level;  // from 0.1 s on
  };
  // The expected first levels fit 2.2 + 0.099 * mission capped at 7: mission 10 gives 3.19, and
  // mission 49 would give 7.051 and stops at 7. The scaled-up rows fit 5.4 + 0.02 * mission, so
  // mission 30 gives 6.0 and mission 72 gives 6.84. A scale of 1.1 leaves the level as it was,
  // while 1.2 changes it.
  const level_case cases[] = {
      {0, 1.0f, 2.2f, 2.2f},   {10, 1.0f, 3.19f, 3.19f}, {49, 1.0f, 7.0f, 7.0f},
      {90, 1.0f, 7.0f, 7.0f},  {0, 1.2f, 2.2f, 5.4f},    {30, 1.4f, 5.17f, 6.0f},
      {72, 1.2f, 7.0f, 6.84f}, {30, 1.1f, 5.17f, 5.17f},
  };
  for (const level_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mission " << c.mission << " scale " << c.scale);
    // The mission must be stored before the first frame, because the first level already depends
    // on it.
    t.store->set_int(store_key::mission, c.mission);
    ai_sys& pilot = aircraft(side("side"), vec3(0, 100, 0));
    // The spawner scales a boss right after copying it, before its start.
    pilot.object().set_local_scale(vec3(c.scale));
    t.frames(1);
    EXPECT_NEAR(pilot.ai_level, c.first_level, 0.01f);
    // The boss level appears only after a tenth of a second, so this step has to come after the
    // first check; with a longer first frame the two values could not be told apart.
    t.step(0.1);
    EXPECT_NEAR(pilot.ai_level, c.later_level, 0.01f);
  }
}

// --- target choice ----------------------------------------------------------------------

TEST_F(ai_sys_test, target_is_the_nearest_of_the_other_side_in_front) {
  scene_object& own = side("side_a");
  scene_object& other = side("side_b");
  ai_sys& pilot = aircraft(own, vec3(0, 100, 0));
  // Alone at its creation, so it has not turned toward anyone yet.
  t.frames(1);
  target(own, vec3(0, 100, 10));  // a wing-mate, nearer than any enemy
  target(other, vec3(0, 100, 5), "dead_plane");
  // This one is 100 away. The next is about 63.2 away at a cosine of about 0.95, so both are in
  // the cone and the nearer wins. The one behind is only 30 away, yet it goes to enemy_bad because
  // a target in front takes precedence.
  scene_object& far_ahead = target(other, vec3(0, 100, 100));
  scene_object& near_ahead = target(other, vec3(20, 100, 60));
  scene_object& behind = target(other, vec3(0, 100, -30));

  pilot.find_near_enemy();

  EXPECT_EQ(pilot.enemy.get(), &near_ahead);
  EXPECT_NEAR(pilot.enemy_dis, std::sqrt(20.0f * 20 + 60 * 60), 1e-3f);
  EXPECT_EQ(pilot.enemy_bad.get(), &behind);
  EXPECT_FLOAT_EQ(pilot.enemy_bad_dis, 30);
  // The living "Player" aircraft, with the own side's entries empty.
  ASSERT_EQ(pilot.enemy_all.size(), 5u);
  // The list follows creation order: the pilot itself, the wing-mate, then the three enemies,
  // which makes five. Own-side entries stay as empty references instead of being dropped, so code
  // that walks enemy_all has to skip them. The "dead_plane" object has no entry.
  EXPECT_FALSE(pilot.enemy_all[0]);
  EXPECT_FALSE(pilot.enemy_all[1]);
  EXPECT_EQ(pilot.enemy_all[2].get(), &far_ahead);
}

TEST_F(ai_sys_test, with_nothing_in_front_the_nearest_behind_is_taken) {
  scene_object& other = side("side_b");
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  target(other, vec3(0, 100, -80));
  scene_object& nearest = target(other, vec3(50, 100, 5));  // cosine 0.0995: outside the cone
  target(other, vec3(-60, 100, 0));

  pilot.find_near_enemy();

  EXPECT_EQ(pilot.enemy.get(), &nearest);
  // With the cone empty, the search copies the best outside candidate into enemy and enemy_dis, so
  // both pairs agree. Here that is about 50.25, against 60 and 80 for the others.
  EXPECT_FLOAT_EQ(pilot.enemy_dis, pilot.enemy_bad_dis);
}

struct cone_case {
  const char* name;
  float cosine;  // of the candidate off the nose, 50 away
  bool in_cone;
};
void PrintTo(const cone_case& c, std::ostream* os) { *os << c.name; }

class ai_search_cone : public ai_sys_test, public ::testing::WithParamInterface<cone_case> {};

// A candidate inside the cone wins over a nearer one behind; outside it, the nearer one wins.
TEST_P(ai_search_cone, the_forward_cone_opens_above_a_cosine_of_0_1) {
  const cone_case& c = GetParam();
  scene_object& other = side("side_b");
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  // The candidate on the cone's edge is deliberately the farther one, 50 against 40. If it is
  // chosen, that can only be because it counted as in front.
  scene_object& off_the_nose = target(other, vec3(0, 100, 0) + at_cosine(c.cosine) * 50.0f);
  scene_object& behind = target(other, vec3(0, 100, -40));

  pilot.find_near_enemy();

  EXPECT_EQ(pilot.enemy.get(), c.in_cone ? &off_the_nose : &behind);
  EXPECT_NEAR(pilot.enemy_dis, c.in_cone ? 50 : 40, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(cosines, ai_search_cone,
                         ::testing::Values(cone_case{"just_inside_0_105", 0.105f, true},
                                           cone_case{"just_outside_0_095", 0.095f, false}),
                         case_name<cone_case>);

struct tie_case {
  const char* name;
  float z;  // both candidates, mirrored across the nose
};
void PrintTo(const tie_case& c, std::ostream* os) { *os << c.name; }

class ai_search_tie : public ai_sys_test, public ::testing::WithParamInterface<tie_case> {};

TEST_P(ai_search_tie, of_two_equal_distances_the_first_listed_wins) {
  scene_object& other = side("side_b");
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  const float z = GetParam().z;
  // Mirroring x between 30 and -30 gives the same distance, 50, and the same cosine. Only list
  // order can decide, so the search must replace its best on a strictly smaller distance.
  scene_object& first = target(other, vec3(30, 100, z));
  scene_object& second = target(other, vec3(-30, 100, z));
  ASSERT_EQ(distance(first.position(), pilot.object().position()),
            distance(second.position(), pilot.object().position()));

  pilot.find_near_enemy();

  EXPECT_EQ(pilot.enemy.get(), &first);
  // Behind the pilot the winner is held in enemy_bad first and then copied to enemy, so the tie
  // rule has to hold for both.
  if (z < 0) {
    EXPECT_EQ(pilot.enemy_bad.get(), &first);
  }
}

INSTANTIATE_TEST_SUITE_P(sides_of_the_cone, ai_search_tie,
                         ::testing::Values(tie_case{"in_front", 40}, tie_case{"behind", -40}),
                         case_name<tie_case>);

TEST_F(ai_sys_test, alone_it_pursues_nothing_and_keeps_its_heading) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  pilot.object().set_euler_angles({0, 30, 0});
  const vec3 heading = pilot.object().forward();
  t.step(3);

  EXPECT_FALSE(pilot.enemy);
  // 9999 is the value for no target. It lies beyond the distance at which every decision is a
  // pursuit, which explains why a lone pilot reports pursuit; with no enemy to face, the pursuit
  // does not turn it.
  EXPECT_FLOAT_EQ(pilot.enemy_dis, 9999);
  EXPECT_EQ(pilot.action, ai_sys::pursuit);
  EXPECT_NEAR(glm::dot(pilot.object().forward(), heading), 1, 1e-5f);
}

// --- timed repeats ----------------------------------------------------------------------

struct repeat_timing {
  double delay;
  double interval;
};

// A call may land up to one frame late, since repeats run only on whole steps. With a delay of 1
// and an interval of 0.5, call 2 is due at 2.0 and may be seen from 2.0 to 2.02. The 1e-4 absorbs
// rounding. At least three calls are required, so that the interval is checked as well as the
// delay.
void expect_schedule(const std::vector<double>& times, repeat_timing r) {
  ASSERT_GE(times.size(), 3u);
  for (std::size_t k = 0; k < times.size(); ++k) {
    double due = r.delay + static_cast<double>(k) * r.interval;
    SCOPED_TRACE(testing::Message() << "call " << k << " due " << due);
    EXPECT_GE(times[k], due - 1e-4);
    EXPECT_LT(times[k], due + frame + 1e-4);
  }
}

TEST(ai_sys_repeats, run_at_their_delays_and_intervals_enabled_or_not) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    test_world t;
    t.w.add_system(std::make_unique<physics_world>());
    // Far ahead: every decision pursues it and every firing check has it in the sights.
    scene_object* far_target = t.w.create_object("target", t.w.create_object("side_b"));
    far_target->set_tag("Player");
    far_target->set_position({0, 100, 200});

    // The intervals are drawn when the pilot is created.
    random_source draws = t.w.random;
    const float r_find = draws.value(), r_ai = draws.value(), r_attack = draws.value();
    scene_object* o = t.w.create_object("plane", t.w.create_object("side_a"));
    o->set_tag("Player");
    o->set_position({0, 100, 0});
    auto* flight = o->add_component<plane_sys>();
    auto* pilot = o->add_component<ai_sys>();
    pilot->set_enabled(enabled);
    // What the creation step would set; a disabled pilot never runs it.
    pilot->enemytag = "Player";
    pilot->plane_sys = flight;

    // Each repeat leaves its own mark: the search a distance, the decision pursuit, the
    // firing check a burst.
    std::vector<double> searches, decisions, bursts;
    t.w.step(frame);  // the creation step searches and decides once
    for (int i = 0; i < 8 / frame; ++i) {
      // The marks are cleared before every step so that a change belongs to that step alone. A
      // distance is never negative, which makes -1 a clear mark. The target is 200 away and dead
      // ahead, so each decision pursues, and no near miss can set pursuit from the firing check.
      pilot->now_dis = -1;
      pilot->action = ai_sys::manoeuvre;
      flight->machinegun_firetime = 0;
      t.w.step(frame);
      const double now = t.w.time.precise_time();
      if (pilot->now_dis >= 0) searches.push_back(now);
      if (pilot->action == ai_sys::pursuit) decisions.push_back(now);
      if (flight->machinegun_firetime > 0) bursts.push_back(now);
    }

    expect_schedule(searches, {1, r_find + 0.3f});
    expect_schedule(decisions, {1, 0.8f * r_ai + 0.5f});
    if (enabled)
      expect_schedule(bursts, {5, 0.3f * r_attack + 0.2f});
    else
      EXPECT_TRUE(bursts.empty()) << "a disabled pilot never pulls the trigger";
  }
}

// --- evasion ----------------------------------------------------------------------------

TEST_F(ai_sys_test, a_hit_changes_the_state_at_most_every_two_seconds_and_always_boosts_or_cobras) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;
  // Checks that one hit led to exactly one of the two outcomes, then clears the flight model's
  // fields so the next hit is not judged by what this one left.
  auto expect_boost_or_cobra = [&] {
    if (flight.yanjingshe_time > 0) {
      EXPECT_FLOAT_EQ(flight.yanjingshe_time, 1.2f);
      EXPECT_FALSE(flight.addspeed);
    } else {
      EXPECT_TRUE(flight.addspeed);
      EXPECT_GE(flight.addspeed_time, 0.2f);
      EXPECT_LE(flight.addspeed_time, 1.5f);
    }
    flight.yanjingshe_time = 0;
    flight.addspeed = false;
    flight.addspeed_time = 0;
  };

  // Evasion itself chooses only pursuit or manoeuvre, so descent works as a mark: if it is still
  // there after run_away, the state was left alone.
  pilot.action = ai_sys::descent;
  pilot.run_away();
  EXPECT_FLOAT_EQ(pilot.next_runaway, 2);
  if (pilot.action == ai_sys::pursuit) {
    EXPECT_GE(pilot.trackspeed, 3);
    EXPECT_LE(pilot.trackspeed, 4);
  } else {
    EXPECT_EQ(pilot.action, ai_sys::manoeuvre);
    EXPECT_FLOAT_EQ(std::abs(pilot.move_dir.x), 1);  // turn-around
    EXPECT_LE(std::abs(pilot.move_dir.y), 0.05f);
  }
  expect_boost_or_cobra();

  // A second hit soon after only boosts or cobras.
  t.step(1.5);
  pilot.action = ai_sys::descent;
  // A turn-around would set x to 1 or -1, so this direction shows whether the second hit chose a
  // new one.
  pilot.move_dir = {0.6f, 0.8f};
  pilot.run_away();
  EXPECT_EQ(pilot.action, ai_sys::descent);
  EXPECT_EQ(pilot.move_dir, vec2(0.6f, 0.8f));
  expect_boost_or_cobra();

  // next_runaway counts down from 2. After 1.5 and 0.52 seconds, 2.02 have passed, so the wait is
  // over and the next hit may change the state again.
  t.step(0.52);
  EXPECT_LE(pilot.next_runaway, 0);
  pilot.run_away();
  EXPECT_NE(pilot.action, ai_sys::descent);
}

TEST_F(ai_sys_test, turn_around_goes_left_on_a_draw_up_to_one_half_and_right_above_it) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  bool left = false, right = false;
  for (int i = 0; i < 40; ++i) {
    // The copied source shows the draw that turn_around is about to take. A draw of 0.3 must give
    // x = -1 and 0.7 must give 1, with exactly 0.5 going left. This relies on the side being
    // decided by the method's first draw.
    random_source draws = t.w.random;
    const float r = draws.value();
    pilot.turn_around();
    SCOPED_TRACE(testing::Message() << "draw " << r);
    EXPECT_EQ(pilot.move_dir.x, r <= 0.5f ? -1.0f : 1.0f);
    EXPECT_LE(std::abs(pilot.move_dir.y), 0.05f);
    left = left || pilot.move_dir.x < 0;
    right = right || pilot.move_dir.x > 0;
  }
  EXPECT_TRUE(left && right);
}

TEST_F(ai_sys_test, an_evasion_cobra_lasts_1_2_seconds) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;
  pilot.ai_level = 7;
  int hits = 0;
  // The two-second wait is not reset here because a cobra can follow any hit, even during the
  // wait. Clearing addspeed before each hit means the final check sees only the hit that gave the
  // cobra. At level 7 the expected chance is 0.1875 a hit, so 500 tries are ample.
  for (; hits < 500 && flight.yanjingshe_time <= 0; ++hits) {
    flight.addspeed = false;
    pilot.run_away();
  }
  ASSERT_GT(flight.yanjingshe_time, 0) << "no cobra in " << hits << " hits";
  EXPECT_FLOAT_EQ(flight.yanjingshe_time, 1.2f);
  EXPECT_FALSE(flight.addspeed) << "a cobra instead of a boost";
}

TEST_F(ai_sys_test, evasion_chances_grow_with_the_level) {
  struct chance_case {
    float level;
    float pursue;
    float cobra;
  };
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;
  // The pursuit chances fit (level + 3) / 16: 5.2 / 16 is 0.325 and 10 / 16 is 0.625. The cobra
  // chances are 0.3 of those, 0.0975 and 0.1875.
  for (chance_case c : {chance_case{2.2f, 0.325f, 0.0975f}, chance_case{7, 0.625f, 0.1875f}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    pilot.ai_level = c.level;
    constexpr int hits = 6000;
    int pursued = 0, cobras = 0;
    for (int i = 0; i < hits; ++i) {
      // Without this reset only the first hit would choose a state, and every later one would
      // count the same stale action again.
      pilot.next_runaway = 0;
      flight.yanjingshe_time = 0;
      pilot.run_away();
      pursued += pilot.action == ai_sys::pursuit;
      cobras += flight.yanjingshe_time > 0;
    }
    EXPECT_NEAR(pursued / float(hits), c.pursue, 0.025f);
    EXPECT_NEAR(cobras / float(hits), c.cobra, 0.02f);
  }
}

// --- decisions --------------------------------------------------------------------------

TEST_F(ai_sys_test, pursuit_chance_and_turn_rate_by_distance_band_and_level) {
  struct band_case {
    float level;
    float distance;
    float pursue;  // share of decisions that pursue
    float min_track, max_track;
  };
  // Beyond 100 the pilot pursues every time with a trackspeed from 1 to 3.5, whatever its level;
  // 100.5 sits just past that limit. Nearer, the trackspeed starts at 2 and its upper end fits 2 +
  // (level + 3) / 4.05: 3.284 at level 2.2 and 4.469 at level 7. Rows at one level but different
  // distances show that the chance also depends on distance.
  const band_case cases[] = {
      {2.2f, 150, 1, 1, 3.5f},    {2.2f, 75, 0.449f, 2, 3.284f}, {2.2f, 30, 0.477f, 2, 3.284f},
      {7, 75, 0.864f, 2, 4.469f}, {7, 50, 0.846f, 2, 4.469f},    {7, 100.5f, 1, 1, 3.5f},
  };
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  for (const band_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " distance " << c.distance);
    pilot.ai_level = c.level;
    constexpr int decisions = 20000;
    int pursued = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < decisions; ++i) {
      pilot.enemy_dis = c.distance;
      // Descent marks a round in which nothing was decided, which the check for manoeuvre below
      // would catch. At height 100 the ceiling rule does not produce it.
      pilot.action = ai_sys::descent;
      // An expired wait lets each wandering decision pick afresh instead of keeping the direction
      // from the round before.
      pilot.next_rot = 0;
      pilot.ai();
      if (pilot.action == ai_sys::pursuit) {
        ++pursued;
        lowest = std::min(lowest, pilot.trackspeed);
        highest = std::max(highest, pilot.trackspeed);
      } else {
        EXPECT_EQ(pilot.action, ai_sys::manoeuvre);
      }
    }
    EXPECT_NEAR(pursued / float(decisions), c.pursue, 0.01f);
    EXPECT_NEAR(lowest, c.min_track, 0.02f);
    EXPECT_NEAR(highest, c.max_track, 0.02f);
  }
}

TEST_F(ai_sys_test, wandering_keeps_its_direction_for_a_while) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  pilot.next_rot = 0;
  pilot.rot();
  const vec2 chosen = pilot.move_dir;
  EXPECT_LE(std::abs(chosen.x), 0.99f);
  EXPECT_LE(std::abs(chosen.y), 0.05f);
  // next_rot is a point in world time, not a countdown like next_runaway, so the current time has
  // to be subtracted to get the 1.3 to 2.3 seconds left.
  const float until = pilot.next_rot - t.w.time.time();
  EXPECT_GE(until, 1.3f);
  EXPECT_LE(until, 2.3f);

  pilot.rot();
  EXPECT_EQ(pilot.move_dir, chosen);
  // Stops 0.1 seconds before the deadline, where rot must still keep the direction. The further
  // 0.12 seconds ends 0.02 past it, where rot must choose again.
  t.step(until - 0.1);
  const vec2 kept = pilot.move_dir;  // normalised by now
  pilot.rot();
  EXPECT_EQ(pilot.move_dir, kept);
  t.step(0.12);
  pilot.rot();
  EXPECT_NE(pilot.move_dir, kept);
}

// --- ground and ceiling -----------------------------------------------------------------

TEST_F(ai_sys_test, ground_close_ahead_pulls_up) {
  struct ground_case {
    float distance;
    const char* tag;
    bool pulls_up;
  };
  const ground_case cases[] = {
      {20, "ground", true}, {30, "ground", false}, {20, "Untagged", false}};
  for (const ground_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " " << c.tag);
    // The pointer difference is the row index, so the rows stand 1000 apart and the 200-wide wall
    // of one row is never in the path of the next.
    const vec3 pos(1000 * (&c - cases), 100, 0);
    ai_sys& pilot = aircraft(side("side_a"), pos);
    ground_ahead(pos, c.distance, c.tag);
    t.frames(1);

    // The creation step has already made a decision of its own, so the action is set back before
    // no_crash is called alone.
    pilot.action = ai_sys::manoeuvre;
    pilot.no_crash();

    EXPECT_EQ(pilot.action == ai_sys::pull_up, c.pulls_up);
    if (c.pulls_up) {
      EXPECT_GE(pilot.move_dir.y, 0.2f);
      EXPECT_LE(pilot.move_dir.y, 0.5f);
    }
  }
}

TEST_F(ai_sys_test, ceiling_sends_high_aircraft_down_but_ground_wins) {
  struct ceiling_case {
    float height;
    float descent_share;
  };
  for (ceiling_case c : {ceiling_case{450, 1}, ceiling_case{350, 0.5f}, ceiling_case{300, 0}}) {
    SCOPED_TRACE(testing::Message() << "height " << c.height);
    ai_sys& pilot = aircraft(side("side_a"), vec3(0, c.height, 0));
    t.frames(1);
    constexpr int decisions = 2000;
    int descents = 0;
    for (int i = 0; i < decisions; ++i) {
      // An earlier descent must not be counted again, so each round starts from a different
      // action.
      pilot.action = ai_sys::manoeuvre;
      pilot.ai();
      if (pilot.action != ai_sys::descent) continue;
      ++descents;
      EXPECT_GE(pilot.move_dir.y, -0.8f);
      EXPECT_LE(pilot.move_dir.y, -0.2f);
    }
    EXPECT_NEAR(descents / float(decisions), c.descent_share, 0.04f);
  }

  // At 450 the ceiling rule alone would order a descent every time. The wall 10 ahead must
  // override it, so within one call of ai the ground check has the last word.
  const vec3 high_up(1000, 450, 0);
  ai_sys& high = aircraft(side("side_c"), high_up);
  ground_ahead(high_up, 10);
  t.frames(1);
  high.ai();
  EXPECT_EQ(high.action, ai_sys::pull_up);
}

// --- firing -----------------------------------------------------------------------------

class ai_firing_test : public ai_sys_test {
 protected:
  // A pilot with a ready shotgun; a shot shows as the shotgun's recoil.
  ai_sys& armed_pilot(vec3 pos) {
    ai_sys& pilot = aircraft(side("side_a"), pos);
    scene_object* gun = t.w.create_object("shootgun", &pilot.object());
    auto* shotgun = gun->add_component<shootgun_sys>();
    shotgun->shootgun_dis = 100;
    t.frames(1);
    // The shotgun is attached after the frame because pilot.plane_sys is filled in by the creation
    // step and cannot be used before it.
    pilot.plane_sys->shootgun_sys = shotgun;
    return pilot;
  }
  bool shotgun_fired(ai_sys& pilot) {
    // The shotgun's recoil is -1.5 times plane_speed, -15 here. It differs from the sniper's -10,
    // so the two shots can be told apart. Callers must clear plane_addspeed before the attack.
    return pilot.plane_sys->plane_addspeed == -1.5f * pilot.plane_sys->plane_speed;
  }
};

TEST_F(ai_firing_test, guns_fire_only_with_the_target_in_the_sights) {
  struct aim_case {
    float bearing;  // degrees off the nose
    float distance;
    float height;
    bool machinegun;
    bool shotgun;
    bool near_miss;  // raises trackspeed
    bool pursues;
  };
  // Each target meets two aim tests in turn, 0.95 for the sniper and 0.9 for the guns. At 22
  // degrees the cosine is 0.927: it fails the first, which counts as a near miss and raises
  // trackspeed, then passes the second and fires. At 28 degrees, 0.883 fails both but is still
  // above the near-miss limit of 0.85.
  const aim_case cases[] = {
      {0, 60, 100, true, true, false, false},     // cosine 1, within shotgun range
      {0, 120, 100, true, false, false, false},   // out of shotgun range
      {22, 60, 100, true, true, true, true},      // 0.927: near miss for the sniper, gun fires
      {28, 60, 100, false, false, true, true},    // 0.883: near miss only
      {28, 60, 350, false, false, true, false},   // too high to start pursuit on a near miss
      {33, 60, 100, false, false, false, false},  // 0.839: not even a near miss
      {40, 60, 100, false, false, false, false},  // 0.766
  };
  for (const aim_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bearing " << c.bearing << " distance " << c.distance
                                    << " height " << c.height);
    // Spacing the rows 1000 apart puts the aircraft of earlier rows far off to the side, outside
    // the sights of this one.
    const vec3 pos(1000 * (&c - cases), c.height, 0);
    ai_sys& pilot = armed_pilot(pos);
    target(side("side_b"), pos + heading_dir(c.bearing) * c.distance);
    pilot.find_near_enemy();
    pilot.action = ai_sys::manoeuvre;
    pilot.trackspeed = 0;
    pilot.plane_sys->plane_addspeed = 0;
    pilot.plane_sys->machinegun_firetime = 0;

    pilot.attack();

    EXPECT_FLOAT_EQ(pilot.plane_sys->machinegun_firetime, c.machinegun ? 0.5f : 0);
    EXPECT_EQ(shotgun_fired(pilot), c.shotgun);
    EXPECT_EQ(pilot.trackspeed >= 4 && pilot.trackspeed <= 5, c.near_miss);
    EXPECT_EQ(pilot.action == ai_sys::pursuit, c.pursues);
  }
}

struct shotgun_case {
  const char* name;
  float aimed_distance;   // of the aircraft in the sights
  float target_distance;  // of the current target, off the nose
  bool shotgun;
};
void PrintTo(const shotgun_case& c, std::ostream* os) { *os << c.name; }

class ai_shotgun_range : public ai_firing_test,
                         public ::testing::WithParamInterface<shotgun_case> {};

// Whichever aircraft is in the sights, the shotgun fires by the distance to the current target.
TEST_P(ai_shotgun_range, the_shotgun_goes_by_the_current_targets_distance) {
  const shotgun_case& c = GetParam();
  const vec3 pos(0, 100, 0);
  ai_sys& pilot = armed_pilot(pos);
  target(side("side_b"), pos + vec3(0, 0, c.aimed_distance));
  scene_object& current = target(side("side_c"), pos + vec3(c.target_distance, 0, 0));
  pilot.find_near_enemy();
  // The search would choose the aircraft dead ahead, since this one lies at a right angle to the
  // nose. Overwriting enemy and enemy_dis afterwards separates the current target from the one in
  // the sights, while enemy_all still holds both.
  pilot.enemy = &current;
  pilot.enemy_dis = c.target_distance;
  pilot.plane_sys->plane_addspeed = 0;

  pilot.attack();

  EXPECT_FLOAT_EQ(pilot.plane_sys->machinegun_firetime, 0.5f) << "the guns fire either way";
  EXPECT_EQ(shotgun_fired(pilot), c.shotgun);
}

INSTANTIATE_TEST_SUITE_P(distances, ai_shotgun_range,
                         ::testing::Values(shotgun_case{"aimed_far_target_near", 120, 60, true},
                                           shotgun_case{"aimed_near_target_far", 60, 120, false}),
                         case_name<shotgun_case>);

struct near_miss_case {
  const char* name;
  float cosine;
  bool near_miss;
};
void PrintTo(const near_miss_case& c, std::ostream* os) { *os << c.name; }

class ai_near_miss : public ai_sys_test, public ::testing::WithParamInterface<near_miss_case> {};

TEST_P(ai_near_miss, a_near_miss_is_a_cosine_above_0_85) {
  const near_miss_case& c = GetParam();
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  t.frames(1);
  scene_object& aimed = target(side("side_b"), vec3(0, 100, 0) + at_cosine(c.cosine) * 60.0f);
  pilot.action = ai_sys::manoeuvre;
  pilot.trackspeed = 0;

  // Both cosines are below 0.9, so the aim test itself fails either way. The near miss shows only
  // in its side effects on trackspeed and action, which is why calling check_aim is not a plain
  // query.
  EXPECT_FALSE(pilot.check_aim(0.9f, &aimed));

  EXPECT_EQ(pilot.trackspeed >= 4 && pilot.trackspeed <= 5, c.near_miss);
  EXPECT_EQ(pilot.action == ai_sys::pursuit, c.near_miss);
}

INSTANTIATE_TEST_SUITE_P(cosines, ai_near_miss,
                         ::testing::Values(near_miss_case{"just_above_0_855", 0.855f, true},
                                           near_miss_case{"just_below_0_845", 0.845f, false}),
                         case_name<near_miss_case>);

TEST_F(ai_firing_test, sniper_chance_grows_with_the_level) {
  // This pilot has no shotgun, so plane_addspeed can only show the sniper's recoil.
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  scene_object* cannon = t.w.create_object("sniper", &pilot.object());
  auto* sniper = cannon->add_component<sniper_sys>();
  scene_object* shell = t.w.create_object("shell");
  shell->set_active(false);
  sniper->sniper_zidan = shell;
  target(side("side_b"), vec3(0, 100, 200));
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;
  flight.sniper_sys = sniper;
  pilot.find_near_enemy();
  for (float level : {2.2f, 7.0f}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    pilot.ai_level = level;
    constexpr int checks = 4000;
    int sniper_shots = 0, bursts = 0;
    for (int i = 0; i < checks; ++i) {
      // The cannon has to be ready before every check; otherwise one shot would block the
      // following ones and the share would fall far below the chance.
      sniper->sniper_reload = 0;
      flight.plane_addspeed = 0;
      flight.machinegun_firetime = 0;
      pilot.attack();
      sniper_shots += flight.plane_addspeed == -flight.plane_speed;
      bursts += flight.machinegun_firetime > 0;
    }
    // A sniper shot takes the place of the burst.
    EXPECT_NEAR(sniper_shots / float(checks), 0.01f + level / 15.4f, 0.025f);
    EXPECT_EQ(sniper_shots + bursts, checks);
  }
}

// --- steering and death -----------------------------------------------------------------

TEST_F(ai_sys_test, steering_eases_the_flight_input_or_turns_the_aircraft_itself) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  target(side("side_b"), vec3(100, 100, 100));
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;

  pilot.action = ai_sys::pull_up;
  // The length is 5, so the pilot must first scale it to (0.6, 0.8). The flight input then moves
  // toward it at 5 per second: in one 0.02 frame x goes from 0 to 0.06 and y to 0.08.
  pilot.move_dir = {3, 4};
  flight.move_dir = {0, 0};
  t.frames(1);
  EXPECT_NEAR(glm::length(pilot.move_dir), 1, 1e-6f);
  EXPECT_NEAR(flight.move_dir.x, 0.6f * 5 * frame, 1e-5f);
  EXPECT_NEAR(flight.move_dir.y, 0.8f * 5 * frame, 1e-5f);

  pilot.action = ai_sys::pursuit;
  // With a trackspeed of 6 the nose covers 1.5 * 0.02 = 0.03 of the way to the target in this
  // frame. In pursuit the pilot rotates the aircraft directly, while the leftover flight input
  // fades, here from 0.5 to 0.48.
  pilot.trackspeed = 6;
  flight.move_dir = {0.5f, 0};
  const vec3 before = pilot.object().forward();
  t.frames(1);
  const vec3 to_target = glm::normalize(vec3(1, 0, 1));
  EXPECT_NEAR(glm::length(pilot.enemy_dir - to_target), 0, 1e-5f);
  const vec3 expected = glm::normalize(before + (to_target - before) * (frame * 1.5f));
  EXPECT_NEAR(glm::dot(pilot.object().forward(), expected), 1, 1e-6f);
  EXPECT_NEAR(flight.move_dir.x, 0.5f - frame, 1e-6f);
}

TEST_F(ai_sys_test, a_dead_pilot_searches_but_neither_decides_steers_nor_fires) {
  ai_sys& pilot = aircraft(side("side_a"), vec3(0, 100, 0));
  scene_object& ahead = target(side("side_b"), vec3(30, 100, 30));
  ground_ahead(vec3(0, 100, 0), 10);
  t.frames(1);
  plane_sys& flight = *pilot.plane_sys;
  pilot.action = ai_sys::dead;
  pilot.trackspeed = 1;
  pilot.move_dir = {1, 0};
  flight.move_dir = {0.3f, 0.3f};
  const vec3 heading = pilot.object().forward();

  // Six seconds covers the searches and decisions that start at 1 second and the firing checks
  // that start at 5. The wall ahead would make a living pilot pull up, and the target 45 degrees
  // off the nose would make it turn, so unchanged values show that death stops both.
  t.step(6);

  EXPECT_EQ(pilot.action, ai_sys::dead);
  EXPECT_FLOAT_EQ(pilot.trackspeed, 1);
  EXPECT_EQ(flight.move_dir, vec2(0.3f, 0.3f));
  EXPECT_FLOAT_EQ(flight.machinegun_firetime, 0);
  EXPECT_NEAR(glm::dot(pilot.object().forward(), heading), 1, 1e-6f);
  EXPECT_EQ(pilot.enemy.get(), &ahead);
}

}  // namespace
}  // namespace af
