/*
 * Fires a machine gun at targets and checks its pace, heat, effects and damage. The range hangs
 * the gun on the own side's mount and gives each barrel a tracer emitter and a flash as its child.
 * The gun collects these parts in its first frame, so the tests run one before they fire or use
 * the tracer and flash helpers. They either keep topping up fire_time, which goes through the
 * gun's own timing and heat, or call gun_fire for a single volley. Damage follows later, so a test
 * must step the world on after the shot.
 */
#include "battle/aircraft/machinegun_sys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"
#include "weapon_fixture.h"

namespace af {
namespace {

constexpr int damage = 10;

class machinegun_range : public weapon_range {
 public:
  explicit machinegun_range(std::vector<vec3> barrels = {vec3(0)}) {
    scene_object* g = w.create_object("gun", &mount(own_side));
    gun = g->add_component<machinegun_sys>();
    gun->machinegun_damage = damage;
    // A volley heats by 0.2 and up to ten come per second, so heat rises by 2 and cools by 1 each
    // second. Held down, the trigger reaches this limit after about 10 s.
    gun->machinegun_overheat_max = 10;
    gun->machinegun_coolspeed = 1;
    sound = g->add_component<audio_source>();
    sound->loop = true;
    // Starts disabled because the gun plays its sound by enabling this component, which the tests
    // read as the sign of firing.
    sound->set_enabled(false);
    for (vec3 at : barrels) {
      scene_object* b = w.create_object("barrel", g);
      b->set_local_position(at);
      b->add_component<particle_emitter>()->set_emitting(false);
      w.create_object("flash", b)->add_component<renderer>();
    }
  }

  // The flight model's feed: the trigger time topped up before every frame.
  void hold_trigger(float dt = 0.02f) {
    // 0.2 s is longer than a frame, so the time never runs out between calls. It also means that
    // the gun fires on for a moment after the last call.
    gun->fire_time = 0.2f;
    w.step(dt);
  }

  // Valid only once a frame has filled weapon_fire; the index is not checked.
  particle_emitter& tracer(int i = 0) {
    return *gun->weapon_fire[i]->get_component<particle_emitter>();
  }
  renderer& flash(int i = 0) { return *gun->weapon_effect[i]->get_component<renderer>(); }

  machinegun_sys* gun;
  audio_source* sound;
};

TEST(machinegun_sys, finds_its_barrels_and_hides_their_parts) {
  machinegun_range r({vec3(-1, 0, 0), vec3(1, 0, 0)});
  // Added before the first frame, since that is when the gun looks for its parts. It comes after
  // the barrel's own flash and so becomes its last child.
  scene_object* extra = r.w.create_object("glow", r.gun->object().children()[0]);
  extra->add_component<renderer>();
  r.frames(1);
  ASSERT_EQ(r.gun->weapon_fire.size(), 2u);
  // The first barrel has two parts but still counts for one effect, which keeps both lists at one
  // entry per barrel.
  ASSERT_EQ(r.gun->weapon_effect.size(), 2u);
  EXPECT_EQ(r.gun->weapon_effect[0].get(), extra) << "the last part of a barrel is its flash";
  EXPECT_FALSE(extra->get_component<renderer>()->enabled());
  // The part that was passed over as flash must be hidden too, or it would stay lit for good.
  EXPECT_FALSE(r.gun->object().children()[0]->children()[0]->get_component<renderer>()->enabled());
  EXPECT_EQ(r.gun->machinegun_dis, 130);
}

TEST(machinegun_sys, volleys_come_at_most_every_tenth_of_a_second) {
  struct cadence {
    float dt;
    int shortest_gap, longest_gap;
  };
  // A tenth of a second is three frames of 1/30 s or six of 1/60 s. Rounding in the summed times
  // may push a volley one frame later, so each gap has two allowed lengths.
  for (cadence c : {cadence{1.0f / 30, 3, 4}, cadence{1.0f / 60, 6, 7}}) {
    SCOPED_TRACE(c.dt);
    machinegun_range r;
    r.gun->machinegun_coolspeed = 0;  // the heat then counts the volleys
    r.gun->machinegun_overheat_max = 1000;
    r.frames(1, c.dt);
    int volleys = 0, last_volley = -1;
    for (int frame = 0; frame < 90; ++frame) {
      r.hold_trigger(c.dt);
      // Heat divided by 0.2 gives the volleys so far. Adding 0.5 before cutting off absorbs float
      // error: 0.6 may give 2.9999, which still becomes 3.
      int now = static_cast<int>(r.gun->machinegun_overheat_count / 0.2f + 0.5f);
      if (now == volleys) continue;
      EXPECT_EQ(now, volleys + 1);
      // The first volley has none before it to measure a gap from.
      if (last_volley >= 0) {
        EXPECT_GE(frame - last_volley, c.shortest_gap);
        EXPECT_LE(frame - last_volley, c.longest_gap);
      }
      volleys = now;
      last_volley = frame;
    }
    // Even at the longest gap, 90 frames hold 90 / 4 = 22 volleys at the lower rate and 90 / 7 =
    // 12 at the higher one.
    EXPECT_GE(volleys, 90 / c.longest_gap);
  }
}

TEST(machinegun_sys, heat_locks_the_gun_until_it_has_cooled_right_down) {
  machinegun_range r;
  r.frames(1);
  // Both loops of this test give up after 30 s of world time, so a gun that never locks or never
  // unlocks fails instead of hanging.
  double fire_start = r.w.time.precise_time();
  while (!r.gun->machinegun_overheat && r.w.time.precise_time() < fire_start + 30) r.hold_trigger();
  double locked_at = r.w.time.precise_time();
  // Two per second in, one per second out.
  EXPECT_NEAR(locked_at - fire_start, 10, 1.5);
  float peak = r.gun->machinegun_overheat_count;
  // One frame of cooling can take 1 x 0.02 off the limit of 10, and the volley that crosses it
  // adds at most 0.2.
  EXPECT_GE(peak, 10 - 0.02f);
  EXPECT_LE(peak, 10.2f);
  EXPECT_FALSE(r.tracer().emitting()) << "the effects go dark in the frame of the lock";
  EXPECT_FALSE(r.flash().enabled());

  float heat = peak;
  while (r.w.time.precise_time() < locked_at + 30) {
    r.hold_trigger();
    // The frame that unlocks the gun ends the loop before the checks that hold only while it is
    // locked.
    if (!r.gun->machinegun_overheat) break;
    EXPECT_LT(r.gun->machinegun_overheat_count, heat) << "no volley while locked";
    heat = r.gun->machinegun_overheat_count;
    EXPECT_FALSE(r.sound->enabled());
    EXPECT_FALSE(r.tracer().emitting());
  }
  // Cooling runs at 1 per second, so the lock lasts as many seconds as the peak had heat: 10.1
  // takes 10.1 s.
  EXPECT_NEAR(r.w.time.precise_time() - locked_at, peak, 0.1);
  EXPECT_LE(r.gun->machinegun_overheat_count, 0);

  r.hold_trigger();
  r.hold_trigger();
  // Only a volley adds heat, so a value above zero shows that the gun really fired and not just
  // that the lock is gone.
  EXPECT_GT(r.gun->machinegun_overheat_count, 0) << "firing again";
  EXPECT_TRUE(r.sound->enabled());
}

TEST(machinegun_sys, firing_shows_tracers_and_flickering_flashes_then_goes_dark) {
  machinegun_range r;
  r.frames(1);
  r.hold_trigger();
  EXPECT_TRUE(r.sound->enabled());
  EXPECT_TRUE(r.tracer().emitting());
  // Whether the flash starts lit or dark does not matter; it only has to change with every frame.
  bool shown = r.flash().enabled();
  r.hold_trigger();
  EXPECT_NE(r.flash().enabled(), shown);
  r.hold_trigger();
  EXPECT_EQ(r.flash().enabled(), shown);

  r.step(0.3);  // the fed time runs down
  EXPECT_FALSE(r.sound->enabled());
  EXPECT_FALSE(r.tracer().emitting());
  EXPECT_FALSE(r.flash().enabled());
}

TEST(machinegun_sys, each_barrel_hits_after_the_bullet_flight_time_within_range) {
  struct shot {
    float target_distance;  // from the muzzles to the target's surface
    int expected_damage;
  };
  // The gun reaches 130, so the first target lies inside and the second outside. Three barrels
  // that hit for 10 each cost 30.
  for (shot s : {shot{120, 3 * damage}, shot{150, 0}}) {
    SCOPED_TRACE(s.target_distance);
    machinegun_range r({vec3(-1, 0, 0), vec3(0, 0, 0), vec3(1, 0, 0)});
    plane_info& target =
        r.aircraft(r.other_side, vec3(0, 0, s.target_distance + weapon_range::aircraft_radius));
    r.frames(1);
    r.gun->gun_fire();
    // The bullets must need between 0.38 and 0.44 s for 120 units, an average speed between about
    // 273 and 316 per second.
    r.step(0.38);
    EXPECT_EQ(weapon_range::damage_taken(target), 0) << "still in flight";
    r.step(0.06);
    EXPECT_EQ(weapon_range::damage_taken(target), s.expected_damage);
    EXPECT_EQ(target.enemy_weapon, 0);
  }
}

TEST(machinegun_sys, tracers_end_where_the_rays_hit) {
  machinegun_range r;
  r.obstacle(vec3(0, 0, 25), 1, "ground");
  r.frames(1);
  r.gun->gun_fire();
  // The obstacle's surface is at 25 - 1 = 24, so a tracer that flies at 350 per second has to live
  // 24 / 350, about 0.069 s, to end there.
  EXPECT_FLOAT_EQ(r.tracer().min_energy, 24.0f / 350);
  EXPECT_FLOAT_EQ(r.tracer().max_energy, 24.0f / 350);
  EXPECT_FLOAT_EQ(r.tracer().min_emission, 100);
  EXPECT_FLOAT_EQ(r.tracer().max_emission, 100);

  r.gun->object().set_local_euler_angles(vec3(0, 90, 0));  // towards open sky
  // gun_fire sets the tracer within the call, so no frame is needed between the two shots. A ray
  // that meets nothing gives the full life of 1 and a lower emission.
  r.gun->gun_fire();
  EXPECT_FLOAT_EQ(r.tracer().min_energy, 1);
  EXPECT_FLOAT_EQ(r.tracer().max_energy, 1);
  EXPECT_FLOAT_EQ(r.tracer().min_emission, 8);
  EXPECT_FLOAT_EQ(r.tracer().max_emission, 8);
}

TEST(machinegun_sys, spares_its_own_side_wrecks_and_parts_without_health) {
  enum class kind { own_side, wreck, part_without_health };
  for (kind k : {kind::own_side, kind::wreck, kind::part_without_health}) {
    SCOPED_TRACE(static_cast<int>(k));
    machinegun_range r;
    plane_info& target =
        r.aircraft(k == kind::own_side ? r.own_side : r.other_side, vec3(0, 0, 50));
    r.frames(1);
    // Only the tag makes it a wreck here; its hit points are still full.
    if (k == kind::wreck) target.object().set_tag("dead_plane");
    if (k == kind::part_without_health) {
      // A wing in front of the body: the ray meets it first, and it has no plane_info.
      scene_object* wing = r.w.create_object("wing", &target.object());
      wing->set_local_position(vec3(0, 0, -4));
      // The tag of a live aircraft, so that only the lack of a plane_info can spare the wing.
      wing->set_tag("Player");
      wing->add_component<collider>()->radius = 1;
    }
    r.gun->gun_fire();
    // A life of 1 would mean that the ray met nothing, and then the missing damage would prove
    // nothing.
    EXPECT_LT(r.tracer().min_energy, 1) << "the ray did meet it";
    r.step(0.5);
    EXPECT_EQ(weapon_range::damage_taken(target), 0);
  }
}

TEST(machinegun_sys, a_hit_in_flight_is_lost_with_its_target_or_its_gun) {
  for (bool remove_target : {true, false}) {
    SCOPED_TRACE(remove_target ? "target removed" : "gun removed");
    machinegun_range r;
    plane_info& target = r.aircraft(r.other_side, vec3(0, 0, 92));
    object_ref target_object = &target.object();
    r.frames(1);
    r.gun->gun_fire();
    // 92 units take longer than 0.1 s, so the hit is still pending when one end of it is removed.
    r.step(0.1);
    if (remove_target)
      r.w.destroy(target_object.get());
    else
      r.w.destroy(r.gun->object().parent());  // the firing aircraft
    r.step(0.5);
    // With the target gone there is no plane_info left to read. That case passes when the pending
    // hit runs out without touching the removed object.
    if (!remove_target) {
      EXPECT_EQ(weapon_range::damage_taken(target), 0);
    }
  }
}

}  // namespace
}  // namespace af
