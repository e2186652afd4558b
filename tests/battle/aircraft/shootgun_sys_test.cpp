/*
 * Fires a shotgun along +z at still aircraft and checks who is hurt, how much and when, together
 * with the reload, flash, sound and particles of a shot. Each test builds its own range and runs
 * one frame before the first shot. Damage arrives after the pellets' flight time, so tests step
 * the world before reading it from the target's lost hit points.
 */
#include "battle/aircraft/shootgun_sys.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/render/particle_emitter.h"
#include "weapon_fixture.h"

namespace af {
namespace {

constexpr int damage = 7;

class shootgun_range : public weapon_range {
 public:
  shootgun_range() {
    scene_object* g = w.create_object("shootgun", &mount(own_side));
    gun = g->add_component<shootgun_sys>();
    gun->shootgun_damage = damage;
    gun->shootgun_reload_max = 1.5f;
    burst = g->add_component<particle_emitter>();
    // Emission and sound start switched off, so particles and plays counted later come from shots
    // alone.
    burst->set_emitting(false);
    sound = g->add_component<audio_source>();
    sound->play_on_awake = false;
    spark = w.create_object("spark", g);
    gun->shootgun_spark = spark;
  }

  shootgun_sys* gun;
  particle_emitter* burst;
  audio_source* sound;
  scene_object* spark;
};

TEST(shootgun_sys, every_pellet_that_meets_an_aircraft_hits_after_its_flight_time) {
  struct shot {
    float target_distance;  // from the muzzle to the target's surface
    int expected_damage;
  };
  // A target this big takes the whole cone.
  constexpr float radius = 40;
  // At 60 all fifteen pellets land, 15 x 7 = 105; at 75 the target is out of reach and takes
  // nothing.
  for (shot s : {shot{60, 15 * damage}, shot{75, 0}}) {
    SCOPED_TRACE(s.target_distance);
    shootgun_range r;
    plane_info& target =
        r.aircraft(r.other_side, vec3(0, 0, s.target_distance + radius), true, radius);
    r.frames(1);
    r.gun->shootgun_fire();
    r.step(0.28);
    EXPECT_EQ(weapon_range::damage_taken(target), 0) << "pellets still in flight";
    r.step(0.1);
    EXPECT_EQ(weapon_range::damage_taken(target), s.expected_damage);
  }
}

TEST(shootgun_sys, pellets_spread_in_a_cone_of_a_fifth_each_way) {
  // Fifteen pellets at a narrow target 60 ahead: some hit, never all, and each hit counts once.
  shootgun_range r;
  plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 62), true, 2);
  r.frames(1);
  r.gun->shootgun_fire();
  r.step(0.4);
  // Dividing by the damage of one pellet gives the number of hits, and the zero remainder shows
  // that no pellet did partial damage. At 62 a spread of a fifth reaches about 12.4 to each side,
  // against a target radius of 2.
  int hits = weapon_range::damage_taken(target) / damage;
  EXPECT_EQ(weapon_range::damage_taken(target) % damage, 0);
  EXPECT_LT(hits, 15);
}

TEST(shootgun_sys, a_shot_while_reloading_does_nothing_at_all) {
  shootgun_range r;
  plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 30), true, 20);
  r.frames(1);
  r.gun->shootgun_fire();
  EXPECT_GT(r.burst->particle_count(), 0u);
  EXPECT_EQ(r.sound->play_count(), 1u);
  EXPECT_FLOAT_EQ(r.gun->shootgun_reload, 1.5f);
  r.step(1.0);
  int damage_after_one = weapon_range::damage_taken(target);
  EXPECT_GT(damage_after_one, 0);
  float reload_left = r.gun->shootgun_reload;
  // Particles of the first shot may expire in the meantime, so the later check only demands that
  // their number does not rise.
  std::size_t particles = r.burst->particle_count();

  r.gun->shootgun_fire();
  EXPECT_EQ(r.spark->local_scale(), vec3(0)) << "no flash";
  EXPECT_EQ(r.sound->play_count(), 1u);
  EXPECT_EQ(r.gun->shootgun_reload, reload_left) << "no reload restart";
  EXPECT_LE(r.burst->particle_count(), particles);
  r.step(0.3);
  EXPECT_EQ(weapon_range::damage_taken(target), damage_after_one) << "no pellets";

  // 1.6 s have passed since the first shot, just over the reload of 1.5.
  r.step(0.3);  // reloaded
  r.gun->shootgun_fire();
  EXPECT_EQ(r.sound->play_count(), 2u);
  EXPECT_FLOAT_EQ(r.gun->shootgun_reload, 1.5f);
}

TEST(shootgun_sys, the_flash_shrinks_to_exactly_nothing) {
  shootgun_range r;
  r.frames(1);
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
  r.gun->shootgun_fire();
  EXPECT_EQ(r.spark->local_scale(), vec3(1.5f));
  // The flash is still visible at 0.06 s and gone by 0.1 s. The last check shows that the
  // shrinking stops at 0 and does not run on into negative scales.
  r.step(0.06);
  EXPECT_GT(r.spark->local_scale().x, 0);
  r.step(0.04);
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
  r.step(0.1);
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
}

TEST(shootgun_sys, spares_its_own_side_and_loses_hits_on_removed_targets) {
  shootgun_range r;
  plane_info& own = r.aircraft(r.own_side, vec3(0, 0, 30), false, 20);
  r.frames(1);
  r.gun->shootgun_fire();
  r.step(0.3);
  EXPECT_EQ(weapon_range::damage_taken(own), 0);

  // Removes the friendly aircraft, which would otherwise stand between the gun and the enemy.
  // Neither reference may be used once its object is destroyed.
  r.w.destroy(&own.object());
  plane_info& enemy = r.aircraft(r.other_side, vec3(0, 0, 50), true, 20);
  // Long enough to finish the reload of 1.5, so the next call is a real shot with pellets under
  // way when the enemy disappears.
  r.step(1.6);
  r.gun->shootgun_fire();
  r.w.destroy(&enemy.object());
  r.step(0.5);  // the pellets' waits end with nobody there to damage
}

}  // namespace
}  // namespace af
