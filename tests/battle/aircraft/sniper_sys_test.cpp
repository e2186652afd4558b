/*
 * Fires a sniper cannon along +z and separates the two halves of a shot: a delayed hit that does
 * the damage, and a tracer shell that is only seen. The shell is a copy of a hidden template and
 * flies for two seconds whether or not anything is hit. Further tests check that a reload blocks
 * all effects of a shot and that friends, wrecks and removed targets take no damage.
 */
#include "battle/aircraft/sniper_sys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"
#include "weapon_fixture.h"

namespace af {
namespace {

constexpr int damage = 90;

class sniper_range : public weapon_range {
 public:
  sniper_range() {
    scene_object* c = w.create_object("sniper", &mount(own_side));
    cannon = c->add_component<sniper_sys>();
    cannon->sniper_damage = damage;
    cannon->sniper_dis = 500;
    cannon->sniper_reload_max = 4;
    burst = c->add_component<particle_emitter>();
    // Particles and sound stay off until a shot, so the zero counts after a refused shot mean
    // something.
    burst->set_emitting(false);
    sound = c->add_component<audio_source>();
    sound->play_on_awake = false;
    scene_object* shell = w.create_object("zidan", c);
    shell->add_component<sniper_sys>();
    shell->add_component<renderer>();
    cannon->sniper_zidan = shell;
    spark = w.create_object("spark", c);
    cannon->sniper_fire_spark = spark;
  }

  // Tracer shells in flight: copies at the top of the scene.
  std::vector<scene_object*> shells() const {
    std::vector<scene_object*> out;
    // The template hangs under the cannon and so is not among the roots; only launched copies
    // match. Destroyed shells are skipped.
    for (scene_object* o : w.roots())
      if (!o->destroyed() && o->name() == "zidan") out.push_back(o);
    return out;
  }

  sniper_sys* cannon;
  particle_emitter* burst;
  audio_source* sound;
  scene_object* spark;
};

TEST(sniper_sys, creation_hides_the_shell_template_and_the_flash) {
  sniper_range r;
  r.frames(1);
  EXPECT_FALSE(r.cannon->sniper_zidan->active_self());
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
  EXPECT_FLOAT_EQ(r.cannon->life, 2);
}

TEST(sniper_sys, one_ray_hits_after_a_shell_flight_at_500_while_the_tracer_flies_at_800) {
  sniper_range r;
  plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 400 + weapon_range::aircraft_radius));
  r.frames(1);
  r.cannon->sniper_fire();
  ASSERT_EQ(r.shells().size(), 1u);
  scene_object* shell = r.shells()[0];
  EXPECT_TRUE(shell->active_self());

  // The target's surface is 400 ahead, so the hit is due at 400 / 500 = 0.8 s, between the checks
  // at 0.78 and 0.82. The tracer has covered 800 x 0.52 = 416 by the first check.
  r.step(0.52);
  EXPECT_GT(shell->position().z, 400) << "the tracer is past the target already";
  EXPECT_EQ(weapon_range::damage_taken(target), 0);
  r.step(0.26);
  EXPECT_EQ(weapon_range::damage_taken(target), 0);
  r.step(0.04);
  EXPECT_EQ(weapon_range::damage_taken(target), damage) << "one ray, one hit";
  EXPECT_EQ(target.enemy_weapon, 2);
}

TEST(sniper_sys, the_tracer_shell_removes_itself_after_two_seconds) {
  sniper_range r;
  r.frames(1);
  r.cannon->sniper_fire();
  // An object_ref turns false once its object is gone, where a plain pointer would dangle. The
  // checks at 1.98 s and 2.08 s enclose the lifetime of 2.
  object_ref shell = r.shells()[0];
  r.step(1.98);
  EXPECT_TRUE(shell);
  r.step(0.1);
  EXPECT_FALSE(shell);
}

TEST(sniper_sys, a_shot_while_reloading_does_nothing_at_all) {
  sniper_range r;
  r.frames(1);
  // Even a hundredth of a second left on the reload must block the shot; one frame later it has
  // run out and the same call fires.
  r.cannon->sniper_reload = 0.01f;
  r.cannon->sniper_fire();
  EXPECT_TRUE(r.shells().empty());
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
  EXPECT_EQ(r.sound->play_count(), 0u);
  EXPECT_EQ(r.burst->particle_count(), 0u);
  EXPECT_FLOAT_EQ(r.cannon->sniper_reload, 0.01f);

  r.frames(1);
  r.cannon->sniper_fire();
  EXPECT_EQ(r.shells().size(), 1u);
  EXPECT_EQ(r.spark->local_scale(), vec3(1.5f));
  EXPECT_EQ(r.sound->play_count(), 1u);
  EXPECT_GT(r.burst->particle_count(), 0u);
  EXPECT_FLOAT_EQ(r.cannon->sniper_reload, 4);
  r.step(4.02);
  // The timer may end a little below 0, so readiness means at or below 0, not equal to it.
  EXPECT_LE(r.cannon->sniper_reload, 0);
  EXPECT_EQ(r.spark->local_scale(), vec3(0));
}

TEST(sniper_sys, spares_its_own_side_wrecks_and_removed_targets) {
  enum class kind { own_side, wreck, removed };
  for (kind k : {kind::own_side, kind::wreck, kind::removed}) {
    SCOPED_TRACE(static_cast<int>(k));
    sniper_range r;
    plane_info& target =
        r.aircraft(k == kind::own_side ? r.own_side : r.other_side, vec3(0, 0, 200));
    // Taken before anything is destroyed, so the object can be reached without going through
    // `target`.
    object_ref target_object = &target.object();
    r.frames(1);
    // The wreck is tagged before the shot, while the removed target is destroyed after it, with
    // its hit still pending.
    if (k == kind::wreck) target.object().set_tag("dead_plane");
    r.cannon->sniper_fire();
    if (k == kind::removed) r.w.destroy(target_object.get());
    // The hit would be due after 198 / 500, about 0.4 s, so 0.5 s covers it and is still well
    // within the tracer's two seconds.
    r.step(0.5);
    // A removed target has no hit points left to read; for that case the test only needs the step
    // to finish.
    if (k != kind::removed) {
      EXPECT_EQ(weapon_range::damage_taken(target), 0);
    }
    EXPECT_EQ(r.shells().size(), 1u) << "the tracer flies its course anyway";
  }
}

}  // namespace
}  // namespace af
