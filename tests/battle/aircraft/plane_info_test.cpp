/*
 * Puts aircraft through damage, ground scrapes and missiles and checks smoke, death, revival and
 * removal. Damage is booked at once by the handlers, but its consequences come from a health check
 * that runs first after 0.5 s and then every 0.2 s. Tests therefore settle a new aircraft, change
 * its hit points or call a handler, and step through one check before they look. The kill count
 * and the player's death flag are shared through ingame_ui, so each test starts by resetting them.
 * Effects are counted as named roots in the same world.
 */
#include "battle/aircraft/plane_info.h"

#include <gtest/gtest.h>

#include <string>

#include "aircraft_fixture.h"
#include "battle/aircraft/missile.h"
#include "battle/flow/ingame_ui.h"
#include "test_world.h"

namespace af {
namespace {

constexpr float dt = 0.02f;

class plane_info_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ingame_ui::enemy_killed = 0;
    ingame_ui::player_dead = false;
    add_physics(t.w);
    explo = build_explo(t.w);
  }
  aircraft make(aircraft_options opt = {}) {
    aircraft a = build_aircraft(t.w, opt);
    a.flight->stop = true;  // stays where the test put it
    return a;
  }
  // Past the first health check, 0.5 s after creation.
  void settle() { t.step(0.6); }
  // settle() ends at 0.6 s, between the checks at 0.5 and 0.7 s. Steps of 0.2 s from there take in
  // exactly one check each.
  void one_check() { t.step(0.2); }
  // A contact made by hand lets a test call the handler for one exact step. The other object then
  // needs only its tag and no collider.
  contact touching(scene_object& other) {
    contact c;
    c.other_object = &other;
    c.dt = dt;
    return c;
  }
  scene_object* ground_box(vec3 centre, vec3 size) {
    scene_object* g = t.w.create_object("ground");
    g->set_tag("ground");
    g->set_position(centre);
    g->add_component<collider>()->shape = collider::shape_kind::box;
    g->get_component<collider>()->size = size;
    return g;
  }
  // The missile gets no target, so it keeps its heading. Tests that call the trigger handler
  // themselves put it 50 units away, where physics cannot report it first.
  scene_object* missile_at(vec3 pos, bool isplayer, int damage) {
    scene_object* o = t.w.create_object("missile");
    o->set_tag("missile");
    o->set_position(pos);
    auto* c = o->add_component<collider>();
    c->is_trigger = true;
    c->radius = 0.3f;
    auto* m = o->add_component<missile>();
    m->isplayer = isplayer;
    m->damage = damage;
    m->speed = 25;
    m->dead_time = 4;
    return o;
  }
  // Copies from earlier cases may still be in the world, so tests compare this count before and
  // after.
  int trails() const { return count_roots_named(t.w, "smoke_trail"); }

  test_world t;
  explosion_manager* explo = nullptr;
};

TEST_F(plane_info_test, damage_smoke_grows_in_bands_as_the_hit_points_fall) {
  struct band_case {
    int hp;
    bool emitting;
    float min, max;
  };
  // The rows sit on both sides of each limit: no smoke from 71 up, then bands from 70, 50 and 20
  // down.
  const band_case cases[] = {{100, false, 0, 0}, {71, false, 0, 0},  {70, true, 5, 6},
                             {51, true, 5, 6},   {50, true, 10, 16}, {21, true, 10, 16},
                             {20, true, 15, 25}, {1, true, 15, 25}};
  for (const band_case& c : cases) {
    // Spreads the aircraft out by their hit points, at least 4 units apart, so that they do not
    // share a place.
    aircraft a = make({.position = {static_cast<float>(c.hp) * 4, 100, 0}});
    settle();
    a.health->plane_hp = c.hp;
    // 1 belongs to no band, so the values expected below can only come from the check.
    a.hurt_smoke->min_emission = a.hurt_smoke->max_emission = 1;
    a.hurt_smoke->set_emitting(true);  // as a hit leaves it
    one_check();
    EXPECT_EQ(a.hurt_smoke->emitting(), c.emitting) << "hp " << c.hp;
    if (c.emitting) {
      EXPECT_EQ(a.hurt_smoke->min_emission, c.min) << "hp " << c.hp;
      EXPECT_EQ(a.hurt_smoke->max_emission, c.max) << "hp " << c.hp;
    }
    EXPECT_FALSE(a.flight->crash) << "hp " << c.hp;
    EXPECT_EQ(a.root->tag(), "Player");
  }
}

TEST_F(plane_info_test, each_weapon_code_shows_its_hit_effects) {
  struct hit_case {
    int code;
    bool smoke, burst, sound;
    int trails;
  };
  // A code without effects of its own, like 9, shows nothing, but its damage, name and jolt still
  // count.
  const hit_case cases[] = {{0, true, true, true, 0},
                            {1, true, true, true, 0},
                            {2, true, false, false, 3},
                            {3, true, false, true, 0},
                            {9, false, false, false, 0}};
  for (const hit_case& c : cases) {
    aircraft a = make({.position = {c.code * 10.0f, 100, 0}});
    settle();
    auto sounds = t.w.audio.one_shot_count();
    int trails_before = trails();
    a.health->gotdamage(5, "ace", c.code);
    EXPECT_EQ(a.health->plane_hp, 95) << "code " << c.code;
    EXPECT_EQ(a.health->enemy_name, "ace");
    EXPECT_EQ(a.health->enemy_weapon, c.code);
    EXPECT_EQ(a.hurt_smoke->emitting(), c.smoke) << "code " << c.code;
    EXPECT_EQ(a.hit_burst->particle_count() > 0, c.burst) << "code " << c.code;
    EXPECT_EQ(t.w.audio.one_shot_count() - sounds, c.sound ? 1u : 0u) << "code " << c.code;
    EXPECT_EQ(trails() - trails_before, c.trails) << "code " << c.code;
    EXPECT_FLOAT_EQ(a.flight->been_hit, 0.1f);
  }
}

TEST_F(plane_info_test, a_computer_pilot_evades_when_hit) {
  aircraft a = make({.computer = true});
  settle();
  // Cleared right before the hit, so that a boost or cobra time above zero can only come from it.
  a.ai->next_runaway = 0;
  a.ai->action = 0;
  a.flight->addspeed_time = 0;
  a.flight->yanjingshe_time = 0;
  a.health->gotdamage(1, "ace", 0);
  EXPECT_TRUE(a.flight->addspeed_time > 0 || a.flight->yanjingshe_time > 0)
      << "run_away boosts or starts a cobra";
}

// The parameter is true for a computer aircraft and false for the player's; each test here runs
// for both.
class plane_info_death_test : public plane_info_test, public ::testing::WithParamInterface<bool> {};

TEST_P(plane_info_death_test, a_fatal_hit_counts_one_death_and_later_damage_changes_nothing) {
  bool computer = GetParam();
  aircraft a = make({.computer = computer});
  scene_object* ground = t.w.create_object("land");
  ground->set_tag("ground");
  settle();
  a.health->gotdamage(140, "ace", 0);
  // Hit points are not held at zero: 100 - 140 leaves -40, and the later checks rely on that exact
  // value staying.
  EXPECT_EQ(a.health->plane_hp, -40);
  // The hit only lowers the hit points; the crash, the tag and the count wait for the next check.
  one_check();
  EXPECT_TRUE(a.flight->crash);
  EXPECT_EQ(a.root->tag(), "dead_plane");
  // A computer's death raises the kill count and leaves the flag alone; the player's does the
  // reverse.
  EXPECT_EQ(ingame_ui::enemy_killed, computer ? 1 : 0);
  EXPECT_EQ(ingame_ui::player_dead, !computer);
  EXPECT_TRUE(a.dead_smoke->emitting());
  EXPECT_TRUE(a.dead_sound->enabled());
  EXPECT_FALSE(a.hurt_smoke->emitting());
  if (computer) {
    EXPECT_EQ(a.ai->action, ai_sys::dead);
  }

  a.health->gotdamage(10, "other", 1);
  a.health->on_contact_stay(touching(*ground));
  EXPECT_EQ(a.flight->down_speed, a.flight->plane_speed) << "the ground still bounces a wreck";
  // A missile belongs to the enemy when its isplayer equals the target's computer flag, so passing
  // computer fits both runs.
  scene_object* m = missile_at(a.root->position() + vec3(0, 0, 50), computer, 30);
  a.health->on_trigger_enter(*m->get_component<collider>());
  EXPECT_EQ(a.health->plane_hp, -40);
  EXPECT_EQ(a.health->enemy_name, "ace");
  EXPECT_EQ(object_ref(m).get(), nullptr) << "an enemy missile still explodes on a wreck";
  EXPECT_EQ(count_roots_named(t.w, "explosion_missile"), 1);

  // Five more checks find the hit points below zero again, and none may count the same death
  // twice.
  t.step(1.0);
  EXPECT_EQ(ingame_ui::enemy_killed, computer ? 1 : 0);
  EXPECT_EQ(ingame_ui::player_dead, !computer);
  if (computer) {
    EXPECT_EQ(a.ai->action, ai_sys::dead) << "the next check stops the pilot again";
  }
}

INSTANTIATE_TEST_SUITE_P(sides, plane_info_death_test, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "computer" : "player"; });

TEST_P(plane_info_death_test, being_shot_down_jolts_the_aircraft_for_0_07_s) {
  aircraft a = make({.computer = GetParam()});
  settle();
  a.health->gotdamage(140, "ace", 0);
  EXPECT_FLOAT_EQ(a.flight->been_hit, 0.1f) << "the fatal hit's own jolt";
  // The health check comes after the flight model in a frame: the jolt set by the crash is
  // still whole when the frame ends.
  for (int i = 0; i < 20 && !a.flight->crash; ++i) t.w.step(dt);
  ASSERT_TRUE(a.flight->crash);
  EXPECT_FLOAT_EQ(a.flight->been_hit, 0.07f);
}

TEST_F(plane_info_test, scraping_the_ground_bounces_and_hurts_the_player_far_more) {
  struct scrape_case {
    bool computer;
    int max_hp;
    int loss_per_step;
  };
  // The player loses 8 a step whatever the speed of the blow. For a computer the loss goes with
  // max_hp: 100 and 499 give 0, while 1000 gives 2, as whole-number division by 500 would.
  const scrape_case cases[] = {{false, 100, 8}, {true, 100, 0}, {true, 499, 0}, {true, 1000, 2}};
  scene_object* ground = t.w.create_object("land");
  ground->set_tag("ground");
  scene_object* rock = t.w.create_object("rock");
  for (const scrape_case& c : cases) {
    aircraft a = make({.computer = c.computer,
                       .max_hp = c.max_hp,
                       .position = {static_cast<float>(c.max_hp), 100, 0}});
    settle();
    // The rock has no ground tag, so the contact must leave the hit points alone.
    a.health->on_contact_stay(touching(*rock));
    EXPECT_EQ(a.health->plane_hp, c.max_hp) << "only the ground hurts";

    for (int step = 1; step <= 3; ++step) {
      // All set back before each step, so every single contact has to stop the boost, bounce the
      // aircraft and start the smoke anew.
      a.flight->plane_addspeed = 5;
      a.flight->down_speed = 0;
      a.hurt_smoke->set_emitting(false);
      auto sounds = t.w.audio.one_shot_count();
      a.health->on_contact_stay(touching(*ground));
      EXPECT_EQ(a.health->plane_hp, c.max_hp - step * c.loss_per_step) << "max_hp " << c.max_hp;
      EXPECT_EQ(a.flight->plane_addspeed, 0);
      EXPECT_EQ(a.flight->down_speed, a.flight->plane_speed);
      EXPECT_TRUE(a.hurt_smoke->emitting()) << "a zero-damage scrape still smokes";
      EXPECT_EQ(t.w.audio.one_shot_count() - sounds, 1u);
      EXPECT_EQ(a.health->enemy_name, "ground");
      EXPECT_EQ(a.health->enemy_weapon, 3);
      if (c.computer) {
        EXPECT_EQ(a.ai->action, ai_sys::pull_up);
      }
    }
  }
}

TEST_F(plane_info_test, the_physics_reports_a_ground_scrape_every_step) {
  // The box is 2 high around y 0, so its top is at 1 and a hull centred at 1.8 reaches into it.
  ground_box({0, 0, 0}, {200, 2, 200});
  aircraft a = make();
  settle();
  a.root->set_position({0, 1.8f, 0});
  int hp = a.health->plane_hp;
  t.frames(3);
  EXPECT_LT(a.health->plane_hp, hp);
  // The number of physics steps in three frames is left open; each one must cost exactly 8.
  EXPECT_EQ((hp - a.health->plane_hp) % 8, 0);
}

TEST_F(plane_info_test, a_wreck_is_removed_by_the_ground_ahead_by_leaving_the_area_or_after_5_s) {
  struct removal_case {
    const char* name;
    vec3 position;
    float ground_ahead;  // distance of the ground's face along the nose; 0: none
    double min_after, max_after;
  };
  // Removal happens only in a check. A wreck that is due at once goes with the next one, 0.2 s
  // after the crash, and one that waits for 5 s goes by 5.2 s at the latest.
  const removal_case cases[] = {
      {"timeout", {0, 100, 0}, 0, 4.999, 5.2},
      {"ground within 3", {100, 100, 0}, 2.5f, 0.19, 0.21},
      {"ground at 4", {200, 100, 0}, 4, 4.999, 5.2},
      {"below the area", {300, -60, 0}, 0, 0.19, 0.21},
      {"beyond x 500", {520, 100, 0}, 0, 0.19, 0.21},
  };
  for (const removal_case& c : cases) {
    // The box is 10 deep, so its centre lies 5 behind its face: for 2.5 ahead the centre is at
    // 7.5.
    if (c.ground_ahead > 0) ground_box(c.position + vec3(0, 0, c.ground_ahead + 5), {10, 10, 10});
    aircraft a = make({.computer = true, .position = c.position});
    object_ref wreck = a.root;
    // Kept as a reference of its own because the smoke has to be followed after the wreck is gone.
    object_ref smoke = a.health->smork_dead;
    settle();
    int trails_before = trails();
    // Zero is already fatal; the hit points need not fall below it.
    a.health->plane_hp = 0;
    one_check();
    ASSERT_TRUE(a.flight->crash) << c.name;
    EXPECT_EQ(trails() - trails_before, 7) << c.name;
    double began = a.health->dead_time;

    double removed_after = -1;
    // 400 frames are 8 s. A wreck that is never removed leaves -1, which fails the lower limit.
    for (int i = 0; i < 400 && removed_after < 0; ++i) {
      t.w.step(dt);
      if (!wreck) removed_after = t.w.time.precise_time() - began;
    }
    EXPECT_GE(removed_after, c.min_after) << c.name;
    EXPECT_LE(removed_after, c.max_after) << c.name;
    // Seven trails come with the crash and twelve more with the removal, whatever its cause.
    EXPECT_EQ(trails() - trails_before, 7 + 12) << c.name;
    EXPECT_EQ(ingame_ui::enemy_killed, 1) << c.name;
    // Each case counts its own kill.
    ingame_ui::enemy_killed = 0;

    ASSERT_TRUE(smoke) << "the death smoke outlives the wreck: " << c.name;
    // Taken off the wreck before that is destroyed, or the smoke would vanish with it. It stops
    // emitting and removes itself when its last particle is gone.
    EXPECT_EQ(smoke->parent(), nullptr);
    auto* e = smoke->get_component<particle_emitter>();
    EXPECT_FALSE(e->emitting());
    EXPECT_TRUE(e->autodestruct());
    EXPECT_FALSE(smoke->get_component<audio_source>()->enabled());
    t.step(2.0);
    EXPECT_FALSE(smoke) << "gone with its last particle: " << c.name;
  }
}

TEST_F(plane_info_test, only_a_missile_of_the_other_side_hurts) {
  struct missile_case {
    bool isplayer, computer, hits;
  };
  const missile_case cases[] = {
      {true, true, true}, {true, false, false}, {false, false, true}, {false, true, false}};
  for (const missile_case& c : cases) {
    aircraft a = make({.computer = c.computer});
    settle();
    scene_object* m = missile_at(a.root->position() + vec3(0, 0, 50), c.isplayer, 30);
    object_ref missile_ref = m;
    int blasts = count_roots_named(t.w, "explosion_missile");
    a.health->on_trigger_enter(*m->get_component<collider>());
    EXPECT_EQ(a.health->plane_hp, c.hits ? 70 : 100);
    // A hit destroys the missile within the handler, while a missile of the own side stays
    // untouched.
    EXPECT_EQ(static_cast<bool>(missile_ref), !c.hits);
    EXPECT_EQ(count_roots_named(t.w, "explosion_missile") - blasts, c.hits ? 1 : 0);
    if (c.hits) {
      EXPECT_EQ(a.health->enemy_name, "no");
    }
    t.w.destroy(a.root);
    // The missile is there only after a miss. Both are cleared away because the next aircraft
    // takes the same place.
    if (missile_ref) t.w.destroy(missile_ref.get());
  }
}

TEST_F(plane_info_test, a_trigger_without_a_missile_does_nothing) {
  aircraft a = make({.computer = true});
  settle();
  scene_object* o = missile_at(a.root->position() + vec3(0, 0, 50), true, 30);
  // It keeps its missile component and would hit by its side, so the tag alone decides here.
  o->set_tag("Untagged");
  a.health->on_trigger_enter(*o->get_component<collider>());
  EXPECT_EQ(a.health->plane_hp, 100);
}

TEST_F(plane_info_test, an_enemy_missile_flying_into_the_aircraft_is_caught_by_its_hull) {
  aircraft a = make({.computer = true});
  settle();
  // 4 units ahead and turned to face the nose, it covers 12.5 units in 0.5 s. Here physics has to
  // report the contact itself.
  object_ref m = missile_at(a.root->position() + vec3(0, 0, 4), true, 30);
  m->set_forward({0, 0, -1});
  t.step(0.5);
  EXPECT_EQ(a.health->plane_hp, 70);
  EXPECT_FALSE(m);
}

TEST_F(plane_info_test, a_dead_mark_switches_the_aircraft_off_until_it_is_cleared) {
  aircraft a = make();
  settle();
  // This mark is separate from the hit points, which stay full, and from a crash.
  a.health->dead = true;
  one_check();
  EXPECT_FALSE(a.flight->enabled());
  EXPECT_FALSE(a.hull->enabled());
  EXPECT_FALSE(a.body->active_self());
  a.health->dead = false;
  // The health part must go on checking while flight, hull and body are off, or clearing the mark
  // could not bring them back.
  one_check();
  EXPECT_TRUE(a.flight->enabled());
  EXPECT_TRUE(a.hull->enabled());
  EXPECT_TRUE(a.body->active_self());
}

TEST_F(plane_info_test, refilled_hit_points_revive_a_crashing_aircraft) {
  aircraft a = make();
  settle();
  a.health->plane_hp = 0;
  one_check();
  ASSERT_TRUE(a.flight->crash);
  // The aircraft is high up and within its 5 s, so the next check still finds it and judges it by
  // its hit points again.
  a.health->plane_hp = a.health->max_hp;
  one_check();
  EXPECT_FALSE(a.flight->crash);
  EXPECT_EQ(a.root->tag(), "Player");
  EXPECT_FALSE(a.dead_smoke->emitting());
  EXPECT_FALSE(a.dead_sound->enabled());
}

TEST_F(plane_info_test, without_an_effects_object_damage_counting_and_removal_still_happen) {
  // Removed before the aircraft is built, so the aircraft finds no effects object at all. The
  // fixture's explo pointer must not be used after this.
  t.w.destroy(&explo->object());
  aircraft a = make({.computer = true});
  object_ref wreck = a.root;
  settle();
  EXPECT_FALSE(a.health->explosion_manager);
  // Code 2 is the one that asks for smoke trails, and 200 is fatal, so the hit, the crash and the
  // removal each have to do without effects.
  a.health->gotdamage(200, "ace", 2);
  // Covers the wait for the check that notices the death, the 5 s of the wreck and the check that
  // removes it.
  t.step(5.5);
  EXPECT_EQ(ingame_ui::enemy_killed, 1);
  EXPECT_FALSE(wreck);
}

}  // namespace
}  // namespace af
