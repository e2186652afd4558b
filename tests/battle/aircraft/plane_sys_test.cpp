/*
 * Flies an aircraft through short scripted manoeuvres in steps of 0.02 s and compares steering,
 * pitch limits, energy, speed and weapon triggers with numbers worked out by hand. Commands go
 * into the flight component's fields or through its methods, the world is stepped, and results are
 * read from those fields, the transform or the rigid body's velocity. Many tests step one frame
 * before giving commands, because the first frame runs the creation work, which overwrites some
 * values. Energy is counted as spent: plane_enegy is 0 with a full store and reaches
 * plane_enegy_max when it is used up.
 */
#include "battle/aircraft/plane_sys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "test_world.h"

namespace af {
namespace {

constexpr float dt = 0.02f;

class plane_sys_test : public ::testing::Test {
 protected:
  void SetUp() override {
    a = build_aircraft(t.w);
    // The health check would clear a crash and count deaths; these tests fly only.
    t.w.destroy_component(a.health);
  }
  // Steps frames for `seconds`, letting the pilot write its commands before each one.
  void fly(
      double seconds, const std::function<void()>& pilot = [] {}) {
    // Rounding gives a whole number of frames although 0.02f is not exactly 0.02: 0.5 s gives 25
    // frames, and fly(dt) gives exactly one.
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      pilot();
      t.w.step(dt);
    }
  }
  // The dot product keeps its sign, so a negative result means the aircraft is moving backwards
  // along its own nose line, whatever its heading.
  float forward_speed() const { return glm::dot(a.rb->velocity(), a.root->forward()); }
  // A weapon on its own child of the aircraft, as the templates fit them.
  template <class W>
  W* fit(const char* name) {
    return t.w.create_object(name, a.root)->add_component<W>();
  }

  test_world t;
  aircraft a;
};

TEST_F(plane_sys_test, full_right_stick_turns_at_the_turn_rate_and_banks_right_to_a_steady_angle) {
  fly(1.0, [&] { a.flight->move_dir = {1, 0}; });
  // Yaw after one second equals plane_rot, which makes that field a rate in degrees per second.
  EXPECT_NEAR(a.root->local_euler_angles().y, a.flight->plane_rot, 0.05f);
  EXPECT_NEAR(a.root->local_euler_angles().x, 0, 1e-3f);
  fly(3.0, [&] { a.flight->move_dir = {1, 0}; });
  // Drawn toward 280 by the bank step, levelled by the late update: about 57 degrees right
  // (56.5 in steps of 0.02 s).
  EXPECT_NEAR(a.root->local_euler_angles().z, 360 - 56.47f, 0.1f);

  fly(4.0, [&] { a.flight->move_dir = {0, 0}; });
  // Angles are reported from 0 to 360, so a slight right bank reads as, say, 359.5. The smaller of
  // z and 360 - z is the distance from level on either side.
  float z = a.root->local_euler_angles().z;
  EXPECT_LT(std::fmin(z, 360 - z), 1.0f) << "wings level with the stick centred";
}

TEST_F(plane_sys_test, full_left_stick_banks_toward_80) {
  fly(4.0, [&] { a.flight->move_dir = {-1, 0}; });
  // Left yaw counts down from 360, so this form holds only while four seconds of turning stay
  // under a full circle, that is for a plane_rot below 90.
  EXPECT_NEAR(a.root->local_euler_angles().y, 360 - 4 * a.flight->plane_rot, 0.2f);
  EXPECT_NEAR(a.root->local_euler_angles().z, 56.47f, 0.1f);
}

TEST_F(plane_sys_test,
       full_up_stick_raises_the_nose_at_two_thirds_of_the_turn_rate_up_to_the_limit) {
  fly(0.5, [&] { a.flight->move_dir = {0, 1}; });
  EXPECT_NEAR(a.root->euler_angles().x, 360 - 0.5f * a.flight->plane_rot / 1.5f, 0.05f);
  fly(1.5, [&] { a.flight->move_dir = {0, 1}; });
  EXPECT_NEAR(a.root->euler_angles().x, 360 - a.flight->max_upangle, 1e-3f);
  // The nose has to cross the whole band, from max_upangle above the horizon to max_upangle below
  // it, so this leg gets more time than the climb.
  fly(2.5, [&] { a.flight->move_dir = {0, -1}; });
  EXPECT_NEAR(a.root->euler_angles().x, a.flight->max_upangle, 1e-3f) << "nose down likewise";
}

TEST_F(plane_sys_test, climb_limit_clamps_the_world_pitch_into_the_band) {
  struct band_case {
    float pitch, expected;
  };
  // Nose-up pitches lie just under 360, so a limit of 30 allows 0 to 30 and 330 to 360. 60 comes
  // back to 30; 280, which is 80 nose up, comes back to 330; 29 and 331 are inside the band and
  // stay.
  const band_case cases[] = {{30, 30},   {31, 30}, {60, 30},   {329, 330},
                             {280, 330}, {29, 29}, {331, 331}, {0, 0}};
  for (const band_case& c : cases) {
    test_world tw;
    aircraft b = build_aircraft(tw.w, {.max_upangle = 30});
    b.root->set_euler_angles({c.pitch, 45, 0});
    tw.w.step(dt);
    vec3 e = b.root->euler_angles();
    EXPECT_NEAR(e.x, c.expected, 1e-3f) << "pitch " << c.pitch;
    // Only the pitch may be clamped; the heading of 45 has to come through unchanged.
    EXPECT_NEAR(e.y, 45, 1e-3f) << "pitch " << c.pitch;
  }
}

TEST_F(plane_sys_test, climb_limit_reads_the_world_pitch_under_a_tilted_parent) {
  scene_object* side = t.w.create_object("side");
  side->set_euler_angles({20, 0, 0});
  aircraft b = build_aircraft(t.w, {.max_upangle = 30, .parent = side});
  b.root->set_local_euler_angles({20, 0, 0});  // 40 nose down in the world
  t.w.step(dt);
  EXPECT_NEAR(b.root->euler_angles().x, 30, 1e-3f);
  // The excess of 10 is taken out of the local pitch, leaving 20 - 10. A clamp that looked at the
  // local angle alone would see 20, inside the limit, and change nothing.
  EXPECT_NEAR(b.root->local_euler_angles().x, 10, 1e-3f);
}

TEST_F(plane_sys_test, cobra_needs_its_energy_and_the_body_at_rest) {
  a.flight->plane_enegy_max = 5;
  t.w.step(dt);
  // The cobra costs 1.5. 3.51 + 1.5 = 5.01 exceeds the store of 5 and is refused, while 3.5 + 1.5
  // = 5 just fits, so reaching the maximum exactly is allowed.
  a.flight->plane_enegy = 5 - 1.5f + 0.01f;
  a.flight->do_yanjingshe(1);
  EXPECT_EQ(a.flight->yanjingshe_time, 0) << "0.01 short of the cost";

  a.flight->plane_enegy = 5 - 1.5f;
  a.flight->do_yanjingshe(1);
  EXPECT_EQ(a.flight->yanjingshe_time, 1);
  EXPECT_EQ(a.flight->plane_enegy, 5);

  // With the spent energy back at 0 the second request is easily affordable, so its refusal must
  // come from the raised body. The counter staying under 1.5 shows that a refused request costs
  // nothing.
  a.flight->plane_enegy = 0;
  fly(0.2);
  // The body rests at 80, so after 0.2 s it must be below 80 - 34 + 1 = 47.
  EXPECT_LT(a.flight->body_pitch(), 80 - 170 * 0.2f + 1);
  float left = a.flight->yanjingshe_time;
  a.flight->do_yanjingshe(1);
  EXPECT_EQ(a.flight->yanjingshe_time, left) << "a second request while the body is pitched up";
  EXPECT_LT(a.flight->plane_enegy, 1.5f);

  // A cancel is accepted while the body is still up, unlike a new request.
  a.flight->do_yanjingshe(0);
  EXPECT_EQ(a.flight->yanjingshe_time, 0) << "0 cancels";
}

TEST_F(plane_sys_test, cobra_is_refused_during_the_energy_lockout) {
  t.w.step(dt);
  a.flight->plane_out_enegy = true;
  a.flight->plane_enegy = 1;
  a.flight->do_yanjingshe(1);
  EXPECT_EQ(a.flight->yanjingshe_time, 0);
  EXPECT_EQ(a.flight->plane_enegy, 1);
}

TEST_F(plane_sys_test, cobra_pitches_the_body_up_lifts_the_aircraft_and_returns_to_rest) {
  t.w.step(dt);
  a.flight->do_yanjingshe(1);
  fly(0.5);
  EXPECT_NEAR(a.flight->body_pitch(), 10, 3.5f);
  // Lift adds 2.5 times down_speed upwards and takes 1.5 times it from the forward speed. Once it
  // has risen to the cruise speed s, that makes 2.5 s up and s - 1.5 s = -0.5 s forward, so both
  // checks hold in mid-manoeuvre.
  EXPECT_GT(glm::dot(a.rb->velocity(), a.root->up()), 1.5f * a.flight->plane_speed);
  EXPECT_LT(forward_speed(), 0) << "an unboosted aircraft briefly moves backwards";
  fly(1.0);
  EXPECT_EQ(a.flight->yanjingshe_time <= 0, true);
  // The one-second request has run out by now; this extra half second lets the body swing back to
  // its rest pitch.
  fly(0.5);
  EXPECT_TRUE(a.flight->body_at_rest());
  EXPECT_NEAR(a.flight->body_pitch(), 80, 1e-3f);
}

TEST_F(plane_sys_test, boost_spends_energy_until_the_lockout_which_clears_once_recovered) {
  // A store of 3 keeps the test short: boosting adds 1 - 0.4 = 0.6 a second to the counter, so the
  // lockout is due at 3 / 0.6 = 5 s.
  a.flight->plane_enegy_max = 3;
  auto boosting = [&] {
    a.flight->addspeed_time = 0.2f;
    a.flight->addspeed = true;
  };
  fly(1.0, boosting);
  EXPECT_NEAR(a.flight->plane_enegy, 0.6f, 0.01f) << "1 per second spent, 0.4 recovered";
  EXPECT_GT(a.flight->plane_addspeed, 0.5f * a.flight->plane_speed - 15);

  double locked_at = -1;
  // 500 frames cap the wait at 10 s. If the lockout does not come, locked_at stays -1 and the
  // comparison below fails instead of the loop running forever.
  for (int i = 0; i < 500 && locked_at < 0; ++i) {
    fly(dt, boosting);
    if (a.flight->plane_out_enegy) locked_at = t.w.time.precise_time();
  }
  EXPECT_NEAR(locked_at, 3 / 0.6, 0.05);
  EXPECT_GE(a.flight->plane_enegy, 3);

  // Four seconds recover 1.6 of the 3, so 1.4 is still owed and the lockout must hold although the
  // pilot keeps asking for boost. Full recovery takes 3 / 0.4 = 7.5 s.
  fly(4.0, boosting);
  EXPECT_NEAR(a.flight->plane_addspeed, 0, 0.01f) << "the bonus eases back while locked out";
  EXPECT_TRUE(a.flight->plane_out_enegy);

  double cleared_at = -1;
  for (int i = 0; i < 500 && cleared_at < 0; ++i) {
    fly(dt, boosting);
    if (!a.flight->plane_out_enegy) cleared_at = t.w.time.precise_time();
  }
  EXPECT_NEAR(cleared_at - locked_at, 3 / 0.4, 0.05);
  // Half a second at a net 0.6 brings the counter to about 0.3, so 0.2 is passed only if the boost
  // really resumed.
  fly(0.5, boosting);
  EXPECT_GT(a.flight->plane_enegy, 0.2f) << "boosting again";
}

TEST_F(plane_sys_test, releasing_the_boost_eases_the_bonus_back) {
  fly(1.0, [&] {
    a.flight->addspeed_time = 0.2f;
    a.flight->addspeed = true;
  });
  float bonus = a.flight->plane_addspeed;
  // The 0.6 spent returns at 0.4 a second, about 1.5 s, so two seconds leave some room. The bonus
  // loses 4 percent per frame once the boost ends, which takes it far below a tenth.
  fly(2.0);
  EXPECT_FALSE(a.flight->addspeed) << "cleared once the hold time has run out";
  EXPECT_LT(std::fabs(a.flight->plane_addspeed), 0.1f * std::fabs(bonus));
  EXPECT_NEAR(a.flight->plane_enegy, 0, 0.01f) << "recovered, and no further";
}

TEST_F(plane_sys_test, shotgun_recoil_kicks_back_only_when_the_shotgun_is_ready) {
  auto* shotgun = fit<shootgun_sys>("shootgun");
  shotgun->shootgun_reload_max = 2;
  a.flight->shootgun_sys = shotgun;
  t.w.step(dt);
  float s = a.flight->plane_speed;
  EXPECT_NEAR(forward_speed(), s, 1e-3f);

  a.flight->shootgun_fire();
  // The recoil is applied by the call itself, before any frame runs. The next frame keeps 0.96 of
  // it, so the speed becomes s - 1.44 s = -0.44 s.
  EXPECT_EQ(a.flight->plane_addspeed, -1.5f * s);
  t.w.step(dt);
  // -0.5 of the cruise speed, less what the boost step eased back within the frame.
  EXPECT_NEAR(forward_speed(), s - 1.5f * s * (1 - 2 * dt), 1e-3f);
  EXPECT_GT(shotgun->shootgun_reload, 0);

  // Three seconds outlast the reload of 2. The reload is then set by hand and the bonus cleared,
  // so any kick would show as a value other than 0.
  fly(3.0);
  shotgun->shootgun_reload = 1;
  a.flight->plane_addspeed = 0;
  a.flight->shootgun_fire();
  EXPECT_EQ(a.flight->plane_addspeed, 0) << "no recoil while reloading";
}

struct cobra_fire_case {
  const char* name;
  bool sniper;  // else the shotgun
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it, a failure would print the raw bytes of the case.
void PrintTo(const cobra_fire_case& c, std::ostream* os) { *os << c.name; }

class plane_sys_cobra_fire : public plane_sys_test,
                             public ::testing::WithParamInterface<cobra_fire_case> {
 public:
  // Fits the weapon, ready and with a reload to start on a shot; returns its reload time.
  float* fit_weapon() {
    if (!GetParam().sniper) {
      auto* shotgun = fit<shootgun_sys>("shootgun");
      shotgun->shootgun_reload_max = 2;
      a.flight->shootgun_sys = shotgun;
      return &shotgun->shootgun_reload;
    }
    auto* sniper = fit<sniper_sys>("sniper");
    sniper->sniper_reload_max = 2;
    scene_object* shell = t.w.create_object("shell");
    shell->set_active(false);
    sniper->sniper_zidan = shell;
    a.flight->sniper_sys = sniper;
    return &sniper->sniper_reload;
  }
  void fire() {
    if (GetParam().sniper)
      a.flight->sniper_fire();
    else
      a.flight->shootgun_fire();
  }
};

TEST_P(plane_sys_cobra_fire, fire_requests_are_dropped_while_the_cobra_holds_the_body_up) {
  // Points into the weapon component, so it shows the reload as it stands after the trigger call;
  // the weapon must outlive the test body.
  const float* reload = fit_weapon();
  t.w.step(dt);
  a.flight->do_yanjingshe(1);
  fly(0.1);
  // Stops here if the body has not left its rest pitch, since the refusal checked below would then
  // prove nothing.
  ASSERT_FALSE(a.flight->body_at_rest());
  a.flight->plane_addspeed = 0;
  fire();
  EXPECT_EQ(*reload, 0) << "not fired";
  EXPECT_EQ(a.flight->plane_addspeed, 0) << "no recoil";
}

INSTANTIATE_TEST_SUITE_P(weapons, plane_sys_cobra_fire,
                         ::testing::Values(cobra_fire_case{"shotgun", false},
                                           cobra_fire_case{"sniper", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One frame of the cobra from level flight, then one after it: the lift term rises toward the
// cruise speed at 9 per second and decays at 5, pushing up 2.5 and holding back 1.5 times it.
TEST_F(plane_sys_test, the_lift_rises_during_the_cobra_and_decays_after_it) {
  t.w.step(dt);
  const float s = a.flight->plane_speed;
  a.flight->do_yanjingshe(1);
  t.w.step(dt);
  // With s as cruise speed the lift is 0.18 s after one frame, giving 0.73 s forward and 0.45 s
  // up. The frame after the cancel keeps 0.9 of it: 0.162 s, and 0.405 s up.
  const float raised = s * 9 * dt;
  EXPECT_NEAR(a.flight->down_speed, raised, 1e-5f);
  EXPECT_NEAR(forward_speed(), s - 1.5f * raised, 1e-4f);
  EXPECT_NEAR(glm::dot(a.rb->velocity(), a.root->up()), 2.5f * raised, 1e-4f);

  a.flight->do_yanjingshe(0);
  t.w.step(dt);
  const float decayed = raised * (1 - 5 * dt);
  EXPECT_NEAR(a.flight->down_speed, decayed, 1e-5f);
  EXPECT_NEAR(glm::dot(a.rb->velocity(), a.root->up()), 2.5f * decayed, 1e-4f);
}

struct jolt_case {
  const char* name;
  bool crash;
  float gain_per_second;  // speed bonus added per second of jolt, the crash's own 8 with it
};
void PrintTo(const jolt_case& c, std::ostream* os) { *os << c.name; }

class plane_sys_jolt : public plane_sys_test, public ::testing::WithParamInterface<jolt_case> {};

// Flying, one frame adds 25 x 0.02 = 0.5, eased to 0.48; crashing, 58 x 0.02 = 1.16, eased to
// about 1.11. The jolt timer loses one frame, from 0.1 to 0.08.
TEST_P(plane_sys_jolt, a_hit_jolt_adds_its_gain_to_the_speed_while_it_lasts) {
  const jolt_case& c = GetParam();
  t.w.step(dt);
  a.flight->crash = c.crash;
  a.flight->been_hit = 0.1f;
  t.w.step(dt);
  // Added in the jolt step, then eased back toward 0 by the boost step.
  EXPECT_NEAR(a.flight->plane_addspeed, c.gain_per_second * dt * (1 - 2 * dt), 1e-4f);
  EXPECT_NEAR(a.flight->been_hit, 0.1f - dt, 1e-6f);

  // With timer and bonus cleared, only the crash's own gain can remain: 8 x 0.02 x 0.96 = 0.1536,
  // and nothing at all in normal flight.
  a.flight->been_hit = 0;
  a.flight->plane_addspeed = 0;
  t.w.step(dt);
  EXPECT_NEAR(a.flight->plane_addspeed, c.crash ? 8 * dt * (1 - 2 * dt) : 0, 1e-4f)
      << "no jolt left";
}

INSTANTIATE_TEST_SUITE_P(flight_states, plane_sys_jolt,
                         ::testing::Values(jolt_case{"flying", false, 25},
                                           jolt_case{"crashing", true, 50 + 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(plane_sys_test, a_fed_trigger_keeps_the_machine_gun_firing_for_its_time) {
  auto* mg = fit<machinegun_sys>("machinegun");
  // A limit this high keeps overheating from ending the burst before the trigger time does.
  mg->machinegun_overheat_max = 1000;
  a.flight->machinegun_sys = mg;
  t.w.step(dt);

  a.flight->machinegun_firetime = 0.2f;  // the trigger's last frame
  double released = t.w.time.precise_time();
  double last_firing = released;
  fly(0.6, [&] {
    // The pilot runs before each step and so sees what the previous frame left behind. The
    // tolerance of 0.045 allows for about two frames of such offset.
    if (mg->fire_time > 0) last_firing = t.w.time.precise_time();
  });
  EXPECT_NEAR(last_firing - released, 0.2, 0.045);
  EXPECT_LE(a.flight->machinegun_firetime, 0);
}

TEST_F(plane_sys_test, the_trigger_waits_while_the_cobra_holds_the_body_up) {
  auto* mg = fit<machinegun_sys>("machinegun");
  a.flight->machinegun_sys = mg;
  t.w.step(dt);
  a.flight->do_yanjingshe(0.5f);
  fly(0.1);
  a.flight->machinegun_firetime = 0.2f;
  // This ends 0.4 s into a cobra of 0.5 s, with the body still up. The timer must equal 0.2f
  // exactly, because it is not to be touched in that time.
  fly(0.3);
  EXPECT_EQ(mg->fire_time, 0);
  EXPECT_EQ(a.flight->machinegun_firetime, 0.2f) << "neither reaches the gun nor runs down";
  fly(1.0);
  EXPECT_LT(a.flight->machinegun_firetime, 0.2f) << "resumes at the rest pitch";
}

TEST_F(plane_sys_test, a_held_aircraft_never_moves_whatever_the_commands) {
  add_physics(t.w);
  // The free aircraft is the control: it gets the same commands and must travel, so the held one's
  // stillness comes from `stop`. They start 100 apart to keep clear of each other.
  for (bool held : {false, true}) {
    aircraft b = build_aircraft(t.w, {.position = {held ? 50.0f : -50.0f, 100, 0}});
    b.flight->stop = held;
    vec3 start = b.root->position();
    t.w.step(dt);
    b.flight->do_yanjingshe(1);
    for (int i = 0; i < 100; ++i) {
      b.flight->move_dir = {0.5f, 0.5f};
      b.flight->addspeed_time = 0.2f;
      b.flight->addspeed = true;
      t.w.step(dt);
    }
    if (held) {
      EXPECT_EQ(b.root->position(), start);
      EXPECT_EQ(b.rb->velocity(), vec3(0));
    } else {
      EXPECT_GT(distance(b.root->position(), start), 10);
    }
  }
}

TEST_F(plane_sys_test, a_crash_noses_down_with_no_steering_and_spins) {
  t.w.step(dt);
  a.flight->crash = true;
  fly(2.0);
  EXPECT_NEAR(a.flight->fly_dir.x, 0.6f, 1e-3f);
  EXPECT_EQ(a.flight->fly_dir.y, 0);
  // Pitch rate 3 x fly_dir.x grows by 0.9 degrees per second every second: 0.45 t^2.
  EXPECT_NEAR(a.root->local_euler_angles().x, 0.45f * 4, 0.05f);
  float bank = a.root->local_euler_angles().z;
  fly(1.0);
  // The wrap matters when the bank passes 360 within the second: from 200 it goes to 90, and 90 -
  // 200 = -110 wraps to 250.
  EXPECT_NEAR(repeat_degrees(a.root->local_euler_angles().z - bank), 250, 1.0f);
  // A crash adds 0.16 a frame and the easing keeps 0.96 of the sum, so the bonus levels off near
  // 3.84 instead of growing without end.
  EXPECT_GT(a.flight->plane_addspeed, 0) << "the speed bonus grows against the easing";
}

TEST_F(plane_sys_test, creation_hands_the_damage_values_to_the_weapons) {
  auto* mg = fit<machinegun_sys>("machinegun");
  auto* shotgun = fit<shootgun_sys>("shootgun");
  a.flight->machinegun_sys = mg;
  a.flight->shootgun_sys = shotgun;
  a.flight->machinegun_damage = 3.9f;
  a.flight->shootgun_damage = 2.5f;
  a.flight->plane_enegy_speed = 7;
  t.w.step(dt);
  // The fraction is cut off, not rounded: 3.9 becomes 3 and 2.5 becomes 2.
  EXPECT_EQ(mg->machinegun_damage, 3);
  EXPECT_TRUE(mg->net_ismine);
  EXPECT_EQ(shotgun->shootgun_damage, 2);
  // Creation replaces the 7 set above with 0.4, the recovery rate that the energy tests count on.
  EXPECT_EQ(a.flight->plane_enegy_speed, 0.4f);
}

}  // namespace
}  // namespace af
