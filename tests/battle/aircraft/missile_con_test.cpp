/*
 * Fires salvos from a launcher under the player's aircraft and follows the missiles through
 * launch, homing, hits and removal. The range wires an inactive missile template to the launcher
 * and the launcher to the flight model, whose missile_fire starts a salvo. The first copy leaves
 * within that call and the others while the world is stepped, so tests mix calls with exact
 * waiting times. Tests about a single missile skip the launcher and use launch_by_hand. Objects
 * that may vanish on the way are held as object_ref, which tests false once its object is gone.
 */
#include "battle/aircraft/missile_con.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/aircraft/missile.h"
#include "platform/render/trail_renderer.h"
#include "weapon_fixture.h"

namespace af {
namespace {

constexpr int damage = 50;

// The player's aircraft with a launcher under it; missiles fly along +z.
class missile_range : public weapon_range {
 public:
  explicit missile_range(int count = 4) : own(aircraft(own_side, vec3(0), false)) {
    scene_object* l = w.create_object("missile_con", &own.object());
    l->set_local_position(vec3(0, -0.6f, 0));
    launcher = l->add_component<missile_con>();
    scene_object* m = w.create_object("missile", l);
    // The template carries the same tag as its copies. Being inactive keeps it out of flying() and
    // stops it from flying off itself.
    m->set_active(false);
    m->set_tag("missile");
    auto* homing = m->add_component<missile>();
    auto* trigger = m->add_component<collider>();
    trigger->is_trigger = true;
    trigger->radius = 1.5f;
    homing->trailrender = m->add_component<trail_renderer>();
    launcher->missile_obj = m;
    // The flight model passes a salvo on to this launcher, with its own damage and count, so all
    // three are needed before missile_fire.
    flight().missile_con = launcher;
    flight().missile_damage = damage;
    flight().missile_count = count;
  }

  plane_sys& flight() { return *own.plane_sys; }

  // Missiles in the air, oldest first.
  std::vector<missile*> flying() const {
    std::vector<missile*> out;
    for (scene_object* o : w.find_all_with_tag("missile"))
      out.push_back(o->get_component<missile>());
    return out;
  }

  // A copy set up like the launcher does, without a salvo.
  missile& launch_by_hand(vec3 position, bool isplayer, object_ref target) {
    // The quaternion has its real part first, so this is no rotation and the missile faces +z.
    scene_object* copy = w.instantiate(*launcher->missile_obj, position, quat(1, 0, 0, 0));
    auto* m = copy->get_component<missile>();
    m->isplayer = isplayer;
    m->target = target;
    m->damage = damage;
    m->speed = 25;
    m->dead_time = 4;
    // A copy of the inactive template starts inactive. Switching it on last means that its first
    // frame already sees side, target and speed.
    copy->set_active(true);
    return *m;
  }

  plane_info& own;
  missile_con* launcher;
};

TEST(missile_con, a_salvo_leaves_right_and_left_in_turn_every_0_15_s) {
  missile_range r(4);  // the player alone in the sky
  r.frames(1);
  EXPECT_FLOAT_EQ(r.launcher->missile_reload_max, 6.5f);
  EXPECT_FALSE(r.launcher->missile_obj->active_self());
  double fired_at = r.w.time.precise_time();
  r.flight().missile_fire(true);
  // The reload starts with the salvo and not after its last missile.
  EXPECT_FLOAT_EQ(r.launcher->missile_reload, 6.5f);
  EXPECT_TRUE(r.launcher->is_player);

  struct launch {
    object_ref missile;
    double at;
    float shift;
  };
  std::vector<launch> launches;
  // Notes each missile once, with the time and sideways offset at which it was first seen. With
  // nobody to chase it flies along z, so the step before it is seen does not change x.
  auto record = [&] {
    for (missile* m : r.flying()) {
      bool known = false;
      for (const launch& l : launches) known = known || l.missile == object_ref(&m->object());
      if (!known)
        launches.push_back({&m->object(), r.w.time.precise_time() - fired_at,
                            m->object().position().x - r.launcher->object().position().x});
    }
  };
  // The first missile leaves inside missile_fire, so it has to be noted before any step to be
  // timed at 0.
  record();
  // 60 steps of 0.01 s reach 0.6 s, past the fourth launch at 3 x 0.15 = 0.45 s. Launches are seen
  // at most one step late, which sets the tolerance of 0.011.
  for (int i = 0; i < 60; ++i) {
    r.w.step(0.01f);
    record();
  }
  ASSERT_EQ(launches.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(launches[i].at, 0.15 * i, 0.011);
    // Multiplying by the side makes both directions positive: a second missile at -0.7 gives -0.7
    // x -1 = 0.7, within 0.3 to 1.1.
    float side = i % 2 == 0 ? 1 : -1;
    EXPECT_GE(launches[i].shift * side, 0.3f);
    EXPECT_LE(launches[i].shift * side, 1.1f);
    missile* m = launches[i].missile->get_component<missile>();
    EXPECT_FALSE(m->target) << "nobody else to chase";
    EXPECT_TRUE(m->isplayer);
    EXPECT_EQ(m->damage, damage);
    EXPECT_FLOAT_EQ(m->dead_time, 4);
    EXPECT_GE(m->speed, 25);
    EXPECT_LE(m->speed, 32.5f);
  }
}

TEST(missile_con, a_salvo_while_reloading_is_dropped) {
  missile_range r(1);
  r.frames(1);
  r.flight().missile_fire(true);
  r.step(6.4);
  r.flight().missile_fire(true);
  EXPECT_EQ(r.flying().size(), 0u) << "the first missile is gone, no second one came";
  EXPECT_NEAR(r.launcher->missile_reload, 0.1f, 0.03f) << "no reload restart";
  // Now 6.6 s have passed since the first salvo, just over the reload of 6.5 s.
  r.step(0.2);
  r.flight().missile_fire(true);
  EXPECT_EQ(r.flying().size(), 1u);
}

TEST(missile_con, a_missile_flies_straight_and_removes_itself_after_five_seconds) {
  missile_range r(1);
  r.frames(1);
  r.flight().missile_fire(true);
  object_ref shot = &r.flying()[0]->object();
  float speed = 0;
  r.step(4.9);
  // Must still be there at 4.9 s, and the lines below read from it. The next step takes it to 5.05
  // s.
  ASSERT_TRUE(shot);
  speed = shot->get_component<missile>()->speed;
  // Allows for 0.03 s of flight, since the distance builds up in whole frames. The sideways limit
  // is the largest launch offset, so there is no drift on top.
  EXPECT_NEAR(shot->position().z, speed * 4.9f, speed * 0.03f);
  EXPECT_NEAR(shot->position().x, r.launcher->object().position().x, 1.1f);
  r.step(0.15);
  EXPECT_FALSE(shot);
}

TEST(missile_con, a_missile_below_the_floor_removes_itself) {
  missile_range r;
  r.frames(1);
  // At 25 per second it sinks 5 units in 0.2 s, from -99 to about -104, so the floor removes it
  // long before its five seconds are up.
  missile& m = r.launch_by_hand(vec3(0, -99, 0), true, {});
  m.object().set_forward(vec3(0, -1, 0));
  object_ref shot = &m.object();
  r.step(0.2);
  EXPECT_FALSE(shot);
}

TEST(missile_con, a_missile_damages_only_the_other_side) {
  struct case_ {
    bool isplayer;
    bool target_computer;
    bool hits;
  };
  // A missile hits when isplayer equals the target's computer flag: the player's missiles hurt
  // computer aircraft and the computer's hurt the player.
  for (case_ c : {case_{true, true, true}, case_{true, false, false}, case_{false, false, true},
                  case_{false, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.isplayer << c.target_computer);
    missile_range r;
    plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 100), c.target_computer);
    r.frames(1);
    missile& m = r.launch_by_hand(vec3(0, 0, 10), c.isplayer, &target.object());
    object_ref shot = &m.object();
    // After 2.5 s the missile has flown 62.5 units from z 10 and is still well short of the target
    // at 100. After 4.1 s it has covered 102.5 and must have met or passed it.
    r.step(2.5);
    EXPECT_EQ(weapon_range::damage_taken(target), 0);
    r.step(1.6);
    EXPECT_EQ(weapon_range::damage_taken(target), c.hits ? damage : 0);
    EXPECT_EQ(static_cast<bool>(shot), !c.hits) << "a hit removes the missile, a miss flies on";
  }
}

TEST(missile_con, a_salvo_reaches_a_still_target_ahead_in_three_to_four_seconds) {
  missile_range r(1);
  plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 100));
  r.frames(1);
  double fired_at = r.w.time.precise_time();
  r.flight().missile_fire(true);
  ASSERT_EQ(r.flying()[0]->target.get(), &target.object());
  while (weapon_range::damage_taken(target) == 0 && r.w.time.precise_time() < fired_at + 5)
    r.frames(1);
  EXPECT_EQ(weapon_range::damage_taken(target), damage);
  // The launcher's speeds run from 25 to 32.5, so 100 units take 4.0 to 3.1 s. The size of target
  // and missile shortens that a little, hence 2.9.
  EXPECT_GE(r.w.time.precise_time() - fired_at, 2.9);
  EXPECT_LE(r.w.time.precise_time() - fired_at, 4.0);
}

TEST(missile_con, a_missile_turns_towards_its_target_and_holds_its_heading_once_it_is_gone) {
  missile_range r;
  plane_info& target = r.aircraft(r.other_side, vec3(60, 0, 0));
  r.frames(1);
  missile& m = r.launch_by_hand(vec3(0, 0, 0), true, &target.object());
  r.step(0.3);
  EXPECT_GT(m.object().forward().x, 0.5f) << "turned most of the way to the right";
  r.w.destroy(&target.object());
  // One frame after the removal, so that the missile has noticed the loss before its heading is
  // taken as the one to hold.
  r.frames(1);
  vec3 heading = m.object().forward();
  r.step(0.5);
  // For two unit vectors a dot product of 1 means the same direction.
  EXPECT_NEAR(glm::dot(m.object().forward(), heading), 1, 1e-5);
}

// Each frame the heading moves toward the point 1 above the target by at most 4 x dt.
TEST(missile_con, a_missile_turns_at_4_per_second_toward_a_point_above_its_target) {
  missile_range r;
  plane_info& target = r.aircraft(r.other_side, vec3(60, 0, 0));
  r.frames(1);
  missile& m = r.launch_by_hand(vec3(0, 0, 0), true, &target.object());
  const vec3 aim = target.object().position() + vec3(0, 1, 0);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    // Position and heading are read before the frame because the missile turns from where it was
    // and moves afterwards.
    const vec3 from = m.object().position();
    const vec3 heading = m.object().forward();
    r.frames(1);
    // The heading moves toward the whole vector to the aim point, not its unit vector, by 0.08 per
    // frame. From (0, 0, 1) toward (60, 1, 0) the first frame gives about (0.08, 0.0013, 0.9987)
    // before normalizing.
    const vec3 expected = normalized(move_towards(heading, aim - from, 4 * 0.02f));
    EXPECT_NEAR(glm::length(m.object().forward() - expected), 0, 1e-5f);
  }
  EXPECT_GT(m.object().forward().y, 0) << "climbing toward the aim point";
}

TEST(missile_con, check_enemy_never_picks_an_aircraft_removed_since_the_salvo_began) {
  missile_range r;
  plane_info& gone = r.aircraft(r.other_side, vec3(0, 0, 100));
  plane_info& first = r.aircraft(r.other_side, vec3(20, 0, 100));
  plane_info& second = r.aircraft(r.other_side, vec3(40, 0, 100));
  r.frames(1);
  // The list stands for the one a salvo gathers at its start: it still holds the removed aircraft
  // and also the launcher's own, and neither may be picked.
  std::vector<object_ref> all = {&r.own.object(), &gone.object(), &first.object(),
                                 &second.object()};
  r.w.destroy(&gone.object());

  r.launcher->is_player = true;
  // The player's pick can fall on either living target, so it is repeated to give a wrong choice
  // many chances to show.
  for (int i = 0; i < 40; ++i) {
    object_ref pick = r.launcher->check_enemy(all);
    EXPECT_TRUE(pick == object_ref(&first.object()) || pick == object_ref(&second.object()));
  }
  r.launcher->is_player = false;
  EXPECT_EQ(r.launcher->check_enemy(all).get(), &first.object());

  for (bool player : {true, false}) {
    r.launcher->is_player = player;
    EXPECT_FALSE(r.launcher->check_enemy({&r.own.object()}));
    EXPECT_FALSE(r.launcher->check_enemy({&r.own.object(), all[1]})) << "only the launcher lives";
  }
}

TEST(missile_con, later_missiles_of_a_salvo_skip_a_target_removed_meanwhile) {
  missile_range r(6);
  plane_info& doomed = r.aircraft(r.other_side, vec3(-30, 0, 100));
  plane_info& survivor = r.aircraft(r.other_side, vec3(30, 0, 100));
  r.frames(1);
  r.flight().missile_fire(true);
  r.w.destroy(&doomed.object());
  r.step(0.8);
  std::vector<missile*> salvo = r.flying();
  ASSERT_EQ(salvo.size(), 6u);
  // The first missile left before the removal and may have chosen the doomed aircraft, so the
  // check starts with the second. All six are out after 5 x 0.15 = 0.75 s.
  for (std::size_t i = 1; i < salvo.size(); ++i)
    EXPECT_EQ(salvo[i]->target.get(), &survivor.object());
}

TEST(missile_con, a_salvo_ends_quietly_when_its_launcher_or_aircraft_goes) {
  for (bool whole_aircraft : {false, true}) {
    SCOPED_TRACE(whole_aircraft);
    missile_range r(4);
    r.frames(1);
    r.flight().missile_fire(true);
    // Before the second launch at 0.15 s, so exactly one missile is out. It flies on without its
    // launcher, and the three that remain are never made.
    r.step(0.1);
    r.w.destroy(whole_aircraft ? &r.own.object() : &r.launcher->object());
    r.step(0.6);
    EXPECT_EQ(r.flying().size(), 1u);
  }
}

}  // namespace
}  // namespace af
