/*
 * Drives particle emitters inside a small test world and checks emission, motion, ageing and
 * removal. Emitters start with continuous emission off, so particles come from burst() until a
 * test switches emission on. The world is then stepped, and counts, ages, positions or the
 * object's existence are compared with what the settings allow. An object_ref is held where the
 * object may be removed, since the emitter pointer must not be used after that.
 */
#include "platform/render/particle_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_world.h"

namespace af {
namespace {

class particle_emitter_test : public ::testing::Test {
 protected:
  particle_emitter* make_emitter(float min_emission, float max_emission, float min_energy,
                                 float max_energy) {
    scene_object* o = t.w.create_object("fx");
    auto* e = o->add_component<particle_emitter>();
    // Off from the start, so that stepping the world adds no particles of its own to a burst's
    // count.
    e->set_emitting(false);
    e->min_emission = min_emission;
    e->max_emission = max_emission;
    e->min_energy = min_energy;
    e->max_energy = max_energy;
    return e;
  }
  test_world t;
};

TEST_F(particle_emitter_test, burst_emits_a_count_in_the_emission_range_with_lifetimes_in_range) {
  struct range_case {
    float min_emission, max_emission;
  };
  // Equal bounds pin the exact count, and 0 to 0 must give an empty burst. Reseeding with 1 to 20
  // varies the draws but keeps a failure repeatable.
  for (range_case c : {range_case{5, 5}, range_case{3, 9}, range_case{0, 0}, range_case{20, 40}}) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      t.w.random.reseed(seed);
      particle_emitter* e = make_emitter(c.min_emission, c.max_emission, 0.5f, 2.0f);
      e->burst();
      EXPECT_GE(e->particle_count(), static_cast<std::size_t>(c.min_emission));
      EXPECT_LE(e->particle_count(), static_cast<std::size_t>(c.max_emission));
      for (std::size_t i = 0; i < e->particle_count(); ++i) {
        EXPECT_GE(e->lifetime(i), 0.5f);
        EXPECT_LE(e->lifetime(i), 2.0f);
      }
    }
  }
}

TEST_F(particle_emitter_test, continuous_emission_follows_the_rate_only_while_emit_is_on) {
  // A lifetime of 10 s outlasts the test, so the count equals what was emitted: about 100 per
  // second. Disabling the component stops emission but leaves its particles.
  particle_emitter* e = make_emitter(100, 100, 10, 10);
  t.step(1.0);
  EXPECT_EQ(e->particle_count(), 0u);
  e->set_emitting(true);
  t.step(1.0);
  EXPECT_NEAR(static_cast<float>(e->particle_count()), 100.0f, 2.0f);
  e->set_enabled(false);
  t.step(1.0);
  EXPECT_NEAR(static_cast<float>(e->particle_count()), 100.0f, 2.0f);
}

TEST_F(particle_emitter_test, particles_fly_in_the_objects_frame_and_die_at_their_lifetime) {
  particle_emitter* e = make_emitter(4, 4, 0.5f, 0.5f);
  e->object().set_position({1, 2, 3});
  e->object().set_euler_angles({0, 90, 0});  // local forward is world +x
  e->local_velocity = {0, 0, 10};
  e->burst();
  // 0.4 s is short of the 0.5 s lifetime: 10 units a second along world +x moves x from 1 to 5.
  // The next 0.2 s passes the lifetime.
  t.step(0.4);
  ASSERT_EQ(e->particle_count(), 4u);
  vec3 at = e->position(0);
  EXPECT_NEAR(at.x, 1 + 10 * 0.4f, 1e-3f);
  EXPECT_NEAR(at.y, 2, 1e-3f);
  EXPECT_NEAR(at.z, 3, 1e-3f);
  t.step(0.2);
  EXPECT_EQ(e->particle_count(), 0u);
  EXPECT_FALSE(e->object().destroyed()) << "only autodestruct removes the object";
}

// Particles of two bursts, more than fill a block of four, end one by one: those left keep
// their order, ages and lifetimes, as a plain list of them says.
TEST_F(particle_emitter_test, particles_end_one_by_one_and_the_rest_keep_order_and_age) {
  struct kept {
    float age, lifetime, size;
  };
  particle_emitter* e = make_emitter(9, 9, 0.05f, 0.6f);
  e->min_size = 1;
  e->max_size = 100;  // tells the particles apart
  std::vector<kept> want;
  auto take_burst = [&] {
    std::size_t first = e->particle_count();
    e->burst();
    for (std::size_t i = first; i < e->particle_count(); ++i)
      want.push_back({0, e->lifetime(i), e->particles()[i].size});
  };
  take_burst();
  // The second burst starts at frame 7 and lives at most 0.6 s, about 30 frames, so 40 frames
  // outlast both.
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    if (frame == 7) take_burst();
    t.w.step(0.02f);
    // Ages add up in the same 0.02 float steps, so they are compared exactly with the emitter's. A
    // particle whose age equals its lifetime is already gone.
    for (kept& k : want) k.age += 0.02f;
    std::erase_if(want, [](const kept& k) { return k.age >= k.lifetime; });
    ASSERT_EQ(e->particle_count(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(e->age(i), want[i].age) << i;
      EXPECT_EQ(e->lifetime(i), want[i].lifetime) << i;
      EXPECT_EQ(e->particles()[i].size, want[i].size) << i;
    }
  }
  EXPECT_EQ(e->particle_count(), 0u);
}

TEST_F(particle_emitter_test, autodestruct_waits_for_a_first_emission_and_the_last_particle) {
  particle_emitter* e = make_emitter(10, 10, 1, 1);
  e->set_autodestruct(true);
  object_ref fx = &e->object();
  t.step(2.0);
  ASSERT_TRUE(fx) << "an emitter that never emitted stays";
  e->burst();
  t.step(0.9);
  ASSERT_TRUE(fx) << "particles still alive";
  t.step(0.2);
  EXPECT_FALSE(fx);
}

TEST_F(particle_emitter_test, autodestruct_keeps_a_continuously_emitting_object) {
  particle_emitter* e = make_emitter(20, 20, 0.5f, 0.5f);
  e->set_autodestruct(true);
  e->set_emitting(true);
  object_ref fx = &e->object();
  // Long past the 0.5 s lifetime of the first particles: while emission is on, the death of older
  // ones must not remove the object.
  t.step(3.0);
  ASSERT_TRUE(fx);
  e->set_emitting(false);
  t.step(0.6);
  EXPECT_FALSE(fx);
}

// An idle emitter rests out of the frame's updates; each of these must bring it back.
TEST_F(particle_emitter_test,
       an_idle_emitter_wakes_when_switched_on_given_particles_or_told_to_go) {
  struct wake_case {
    const char* name;
    void (*wake)(particle_emitter&);
    std::size_t particles_after_a_second;
    bool removed;
  };
  // At 10 a second and 0.5 s of life, an emitter switched on settles at about 5 living particles;
  // the burst and the removal cases end with none.
  const wake_case cases[] = {
      {"switched on", [](particle_emitter& e) { e.set_emitting(true); }, 5, false},
      {"a burst that then dies out", [](particle_emitter& e) { e.burst(); }, 0, false},
      {"told to go after its last particle", [](particle_emitter& e) { e.set_autodestruct(true); },
       0, true},
  };
  for (const wake_case& c : cases) {
    SCOPED_TRACE(c.name);
    particle_emitter* e = make_emitter(10, 10, 0.5f, 0.5f);
    object_ref fx = &e->object();
    e->burst();
    t.step(1.0);  // the burst dies out and the emitter rests
    ASSERT_EQ(e->particle_count(), 0u);
    c.wake(*e);
    t.step(1.0);
    ASSERT_EQ(!fx, c.removed);
    if (fx) {
      EXPECT_NEAR(static_cast<float>(e->particle_count()), c.particles_after_a_second, 1);
    }
  }
}

TEST_F(particle_emitter_test, burst_on_start_fires_when_an_inactive_copy_is_activated) {
  particle_emitter* e = make_emitter(6, 6, 1, 1);
  e->burst_on_start = true;
  // Deactivated before its first step, so the burst must wait for activation and then appear
  // within one frame.
  e->object().set_active(false);
  t.step(0.1);
  EXPECT_EQ(e->particle_count(), 0u);
  e->object().set_active(true);
  t.w.step(0.02f);
  EXPECT_EQ(e->particle_count(), 6u);
}

}  // namespace
}  // namespace af
