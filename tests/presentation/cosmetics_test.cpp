/*
 * Tests three small visual components by stepping a test world and comparing the object's
 * transform or body with bands and formulas worked out in the test. The flame is checked through
 * its scale relative to the scale it was created with, the propeller through the angle turned in
 * each frame. The smoke pieces share a fixture that adds physics and builds a body with a disabled
 * trail, so the tests can see what the piece itself switches on. Random results are covered by
 * many frames or many seeds rather than by one fixed value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/physics/physics.h"
#include "platform/render/trail_renderer.h"
#include "presentation/luoxuanjiang.h"
#include "presentation/smork_trail.h"
#include "presentation/weiyan_con.h"
#include "test_world.h"

namespace af {
namespace {

TEST(weiyan_con_test, flame_flickers_within_its_bands_around_the_creation_scale) {
  for (vec3 made : {vec3(1, 1, 1), vec3(0.5f, 0.5f, 2)}) {
    test_world t;
    scene_object* flame = t.w.create_object("flame");
    flame->set_local_scale(made);
    flame->add_component<weiyan_con>();
    for (int frame = 0; frame < 300; ++frame) {
      t.w.step(0.02f);
      // Dividing by the creation scale leaves only the flicker factors, so one set of bands serves
      // both the even and the stretched flame.
      vec3 f = flame->local_scale() / made;
      ASSERT_FLOAT_EQ(f.x, f.y);
      ASSERT_GE(f.x, 0.8f - 1e-5f);
      ASSERT_LE(f.x, 1.2f + 1e-5f);
      // The length carries both factors: 0.8 * 0.9 = 0.72 at the shortest and 1.2 * 1.5 = 1.8 at
      // the longest.
      ASSERT_GE(f.z, 0.72f - 1e-5f);
      ASSERT_LE(f.z, 1.8f + 1e-5f);
      ASSERT_GE(f.z / f.x, 0.9f - 1e-5f);
      ASSERT_LE(f.z / f.x, 1.5f + 1e-5f);
    }
  }
}

// Over many frames the flicker reaches each end of its bands: the size 0.8 to 1.2, the
// length on top of it 0.9 to 1.5 (so the flame can shrink to 0.72 of its length).
TEST(weiyan_con_test, flame_flicker_reaches_each_end_of_its_bands) {
  test_world t;
  scene_object* flame = t.w.create_object("flame");
  auto* flicker = flame->add_component<weiyan_con>();
  t.frames(1);
  float size_low = 10, size_high = 0, length_low = 10, length_high = 0;
  for (int i = 0; i < 5000; ++i) {
    flicker->weiyan();
    const vec3 f = flame->local_scale();
    size_low = std::min(size_low, f.x);
    size_high = std::max(size_high, f.x);
    length_low = std::min(length_low, f.z / f.x);
    length_high = std::max(length_high, f.z / f.x);
  }
  constexpr float near_end = 0.004f;
  EXPECT_NEAR(size_low, 0.8f, near_end);
  EXPECT_NEAR(size_high, 1.2f, near_end);
  EXPECT_NEAR(length_low, 0.9f, near_end);
  EXPECT_NEAR(length_high, 1.5f, near_end);
}

TEST(luoxuanjiang_test, propeller_spins_about_its_own_forward_axis_at_the_pulsing_rate) {
  test_world t;
  scene_object* prop = t.w.create_object("prop");
  prop->set_local_euler_angles({20, 45, 0});
  prop->add_component<luoxuanjiang>();
  float low = 1e9f, high = 0;
  vec3 forward = prop->forward();
  for (int frame = 0; frame < 400; ++frame) {
    vec3 up = prop->up();
    t.w.step(0.02f);
    // The rate swings between 14 * 3.3 = 46.2 and 14 * 5.3 = 74.2. The 400 frames last 8 seconds,
    // longer than one sine period of about 6.28, so both ends are met.
    float expected = 14 * (4.3f + std::sin(t.w.time.time())) * 0.02f;
    ASSERT_NEAR(angle_between(up, prop->up()), expected, 2e-3f) << "frame " << frame;
    ASSERT_LT(distance(prop->forward(), forward), 1e-4f);
    low = std::min(low, expected / 0.02f);
    high = std::max(high, expected / 0.02f);
  }
  EXPECT_NEAR(low, 46.2f, 0.1f);
  EXPECT_NEAR(high, 74.2f, 0.1f);
}

TEST(luoxuanjiang_test, propeller_turns_the_way_the_bank_angle_grows) {
  test_world t;
  scene_object* prop = t.w.create_object("prop");
  prop->add_component<luoxuanjiang>();
  t.w.step(0.1f);
  // The angle between two up vectors has no sign, so the direction of the turn is pinned here, on
  // an unrotated propeller.
  EXPECT_NEAR(prop->local_euler_angles().z, luoxuanjiang::spin_rate(0.1f) * 0.1f, 1e-3f);
}

class smork_trail_test : public ::testing::Test {
 protected:
  void SetUp() override { t.w.add_system(std::make_unique<physics_world>()); }
  smork_trail* make_piece(float force) {
    scene_object* o = t.w.create_object("smoke_trail");
    o->set_position({0, 100, 0});
    body = o->add_component<rigid_body>();
    body->drag = 3;
    trail = o->add_component<trail_renderer>();
    trail->set_enabled(false);
    auto* s = o->add_component<smork_trail>();
    s->force = force;
    s->trailRenderer = trail;
    return s;
  }
  test_world t;
  rigid_body* body = nullptr;
  trail_renderer* trail = nullptr;
};

TEST_F(smork_trail_test, piece_lives_its_trails_end_width_plus_two_seconds) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    t.w.random.reseed(seed);
    object_ref piece = &make_piece(500)->object();
    double born = t.w.time.precise_time();
    t.w.step(0.02f);
    EXPECT_TRUE(trail->enabled());
    EXPECT_TRUE(body->use_gravity);
    EXPECT_EQ(body->drag, 0.0f);
    EXPECT_GE(trail->start_width, 0.1f);
    EXPECT_LE(trail->start_width, 0.6f);
    EXPECT_GE(trail->time, 0.3f);
    EXPECT_LE(trail->time, 4.3f);
    // The end width is itself random; a life of 3 to 9 seconds means a width of 1 to 7.
    float life = trail->end_width + 2;
    ASSERT_GE(life, 3.0f);
    ASSERT_LE(life, 9.0f);
    // Stops 0.05 seconds short of the expected end, counted from the end of the first step; the
    // next 0.1 seconds then carry the clock past it.
    t.step(born + 0.02 + life - 0.05 - t.w.time.precise_time());
    EXPECT_TRUE(piece) << "seed " << seed;
    t.step(0.1);
    EXPECT_FALSE(piece) << "seed " << seed;
  }
}

TEST_F(smork_trail_test, push_throws_sideways_and_upward_never_downward) {
  constexpr float force = 500;
  constexpr float step_gravity = 9.81f * 0.02f;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    t.w.random.reseed(seed);
    make_piece(force);
    t.frames(2);  // start pushes, the next physics step applies it
    vec3 v = body->velocity();
    // One step of gravity, about 0.196, may already be in the velocity, so a push with no upward
    // part can read slightly below zero.
    EXPECT_GE(v.y, -step_gravity - 1e-3f) << "seed " << seed;
    // With a force of 500 the sideways bound is 500 * 1.5 * 0.02 = 15.
    EXPECT_LE(std::abs(v.x), force * 1.5f * 0.02f + 1e-3f);
    EXPECT_LE(std::abs(v.z), force * 1.5f * 0.02f + 1e-3f);
    t.w.destroy(&body->object());
  }
}

TEST_F(smork_trail_test, no_force_leaves_a_free_fall_without_drag) {
  make_piece(0);
  t.w.step(0.02f);
  t.step(1.0);
  vec3 v = body->velocity();
  EXPECT_NEAR(v.x, 0, 1e-4f);
  EXPECT_NEAR(v.z, 0, 1e-4f);
  // One second of undamped fall gives 9.81; the drag of 3 set in make_piece would leave the piece
  // well short of that.
  EXPECT_NEAR(v.y, -9.81f, 0.05f);
}

}  // namespace
}  // namespace af
