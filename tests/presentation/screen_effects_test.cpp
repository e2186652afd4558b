// The boundary warning, the mask fade, the hand-held drift and the frame-rate readout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/renderer.h"
#include "platform/ui/timed_message.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "presentation/FPSCounter.h"
#include "presentation/bianjie.h"
#include "presentation/cam_effect.h"
#include "presentation/mask_effect.h"
#include "test_world.h"

namespace af {
namespace {

// Each case is one aircraft position and the expected verdict, with the name used as the test's
// suffix and in failure messages.
struct box_case {
  std::string name;
  vec3 position;
  bool outside;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const box_case& c, std::ostream* os) { *os << c.name; }

class flight_box : public testing::TestWithParam<box_case> {};

// The faces themselves count as inside: x = 400 gives no warning, 400.01 does. The cases put the
// box at -400 to 400 in x and z and -20 to 400 in y.
TEST_P(flight_box, warns_only_strictly_outside_the_faces) {
  EXPECT_EQ(bianjie::outside(GetParam().position), GetParam().outside);
}

INSTANTIATE_TEST_SUITE_P(bianjie_test, flight_box,
                         testing::Values(box_case{"centre", {0, 140, 0}, false},
                                         box_case{"on_the_east_face", {400, 100, 0}, false},
                                         box_case{"on_the_floor", {0, -20, 0}, false},
                                         box_case{
                                             "on_the_ceiling_corner", {-400, 400, -400}, false},
                                         box_case{"past_the_east_face", {400.01f, 100, 0}, true},
                                         box_case{"past_the_west_face", {-401, 100, 0}, true},
                                         box_case{"past_the_north_face", {0, 100, 401}, true},
                                         box_case{"past_the_south_face", {0, 100, -401}, true},
                                         box_case{"below_the_floor", {0, -20.5f, 0}, true},
                                         box_case{"above_the_ceiling", {0, 400.5f, 0}, true}),
                         [](const auto& info) { return info.param.name; });

// Members initialise in declaration order, so the world must stay first and the overlay must come
// before its components. The picture and caption share the overlay with the warning, which fades
// both.
struct warning_scene {
  test_world t;
  scene_object* plane = t.w.create_object("plane");
  scene_object* overlay = t.w.create_object("warning");
  ui_image* picture = overlay->add_component<ui_image>();
  ui_label* caption = overlay->add_component<ui_label>();
  bianjie* warning = overlay->add_component<bianjie>();
  warning_scene() {
    // The alpha of 0.7 is deliberately not 0, so the first check proves that the warning clears it
    // itself.
    picture->colour = {1, 0.2f, 0.1f, 0.7f};
    warning->player = plane;
  }
};

TEST(bianjie_test, fades_in_outside_by_the_frame_time_and_out_at_the_same_rate) {
  warning_scene s;
  s.plane->set_position({500, 140, 0});
  s.t.frames(1);
  EXPECT_EQ(s.picture->colour.a, 0) << "starts clear";
  s.t.step(1);
  // lerp(a, 1, 0.02) for 50 frames: 1 - 0.98^50, about 63 percent.
  const float in = 1 - std::pow(0.98f, 50.0f);
  // 0.98^50 is about 0.364, so alpha should be near 0.636. One more frame here adds about 0.007,
  // so the tolerance forgives a frame or two of offset.
  EXPECT_NEAR(s.picture->colour.a, in, 0.02f);
  EXPECT_FLOAT_EQ(s.caption->colour.a, s.picture->colour.a) << "the caption fades with it";
  EXPECT_FLOAT_EQ(s.picture->colour.r, 1) << "only the alpha changes";
  s.plane->set_position({0, 140, 0});
  const float before = s.picture->colour.a;
  s.t.step(1);
  // Fading out multiplies alpha by 0.98 per frame, so 0.636 falls to about 0.23 after another 50
  // frames.
  EXPECT_NEAR(s.picture->colour.a, before * std::pow(0.98f, 50.0f), 0.02f);
}

TEST(bianjie_test, keeps_fading_towards_the_last_state_once_the_aircraft_is_gone) {
  warning_scene s;
  s.plane->set_position({0, -100, 0});
  s.t.step(0.5);
  // With the aircraft destroyed there is no position left to test, so the warning must hold its
  // last verdict, here true, and alpha must go on rising from about 0.4.
  s.t.w.destroy(s.plane);
  const float before = s.picture->colour.a;
  s.t.step(0.5);
  EXPECT_TRUE(s.warning->warning);
  EXPECT_GT(s.picture->colour.a, before);
}

TEST(mask_effect_test, starts_dark_fades_in_two_thirds_of_a_second_and_reverses_midway) {
  test_world t;
  scene_object* mask = t.w.create_object("mask");
  auto* r = mask->add_component<renderer>();
  // The renderer starts half clear and disabled, so the checks after one frame show that the
  // effect enables it and sets alpha to 1.
  r->colour = {0, 0, 0, 0.3f};
  r->set_enabled(false);
  auto* m = mask->add_component<mask_effect>();
  t.frames(1);
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(r->colour.a, 1);
  m->bright();
  t.frames(10);  // 10 x 0.02 x 1.5 = 0.3
  EXPECT_NEAR(r->colour.a, 0.7f, 1e-4f);
  m->dark();
  t.frames(4);
  EXPECT_NEAR(r->colour.a, 0.82f, 1e-4f) << "back towards dark from where it was";
  m->bright();
  // A full second could move alpha by 1.5, more than the 0.82 left, so the exact 0 shows that the
  // fade is clamped at its end.
  t.step(1);
  EXPECT_EQ(r->colour.a, 0);
  EXPECT_EQ(r->colour.r, 0);
}

// Here the mask drives a ui_image rather than a renderer, and the timed_message on the same object
// calls the method by its name.
TEST(mask_effect_test, the_battle_wiring_brightens_it_after_its_delay) {
  test_world t;
  scene_object* mask = t.w.create_object("mask");
  auto* picture = mask->add_component<ui_image>();
  mask->add_component<mask_effect>();
  auto* wiring = mask->add_component<timed_message>();
  wiring->method = "bright";
  wiring->delay = 0.2f;
  t.step(0.2);
  EXPECT_EQ(picture->colour.a, 1) << "dark until the call";
  // 0.7 s is 35 frames of 0.03, or 1.05 in all, which leaves room for the call to land one frame
  // late.
  t.step(0.7);
  EXPECT_EQ(picture->colour.a, 0);
}

TEST(cam_effect_test, wanders_within_0_099_of_its_start_and_keeps_moving) {
  test_world t;
  scene_object* eye = t.w.create_object("eye");
  eye->set_position({3, 50, -7});
  eye->add_component<cam_effect>();
  float widest = 0;
  vec3 last = eye->position();
  int moved = 0;
  for (int frame = 0; frame < 1500; ++frame) {
    t.w.step(0.02);
    const vec3 d = glm::abs(eye->position() - vec3(3, 50, -7));
    widest = std::max({widest, d.x, d.y, d.z});
    // Some frames may leave the position unchanged, so the check below asks for more than 1400
    // moves in 1500 frames rather than all of them.
    if (eye->position() != last) ++moved;
    last = eye->position();
  }
  // The small allowance covers float rounding: near y = 50 neighbouring floats are about 4e-6
  // apart.
  EXPECT_LE(widest, 0.099f + 1e-5f);
  EXPECT_GT(widest, 0.001f);
  EXPECT_GT(moved, 1400);
}

TEST(fps_counter_test, reads_out_the_mean_of_per_frame_rates_once_per_interval) {
  test_world t;
  // The flag is static and outlives the test, so it is put back at the end; the next test expects
  // a hidden label.
  FPSCounter::shown = true;
  scene_object* o = t.w.create_object("fps");
  auto* label = o->add_component<ui_label>();
  auto* c = o->add_component<FPSCounter>();
  t.frames(1, 0.02);
  EXPECT_EQ(c->GetFPS(), 15) << "15 until the first readout";
  // Frames of 0.01 s and 0.04 s alternate: the rates are 100 and 25, their mean 62.5, while
  // frames over time would give 40.
  for (int i = 0; i < 42 && c->gotIntervals == 0; ++i) t.frames(1, i % 2 ? 0.04 : 0.01);
  // The loop stops at the first readout, and gives up after 42 frames, which is 21 pairs of 0.05 s
  // or 1.05 s.
  EXPECT_EQ(c->gotIntervals, 1);
  // An unpaired frame shifts the mean a little: 21 fast and 20 slow frames give 2600 / 41, about
  // 63.4.
  EXPECT_NEAR(c->GetFPS(), 62.5f, 1.5f);
  // The tail from the point on is three characters, the point and two decimals. Without a point,
  // substr would throw and fail the test.
  EXPECT_EQ(label->text.substr(label->text.find('.')).size(), 3u) << label->text;
  EXPECT_TRUE(label->enabled());
  EXPECT_FALSE(c->HasFPS());
  t.step(3);
  EXPECT_TRUE(c->HasFPS()) << "after more than two readouts";
  FPSCounter::shown = false;
}

TEST(fps_counter_test, counts_real_time_through_a_pause_and_hides_unless_asked_for) {
  test_world t;
  scene_object* o = t.w.create_object("fps");
  auto* label = o->add_component<ui_label>();
  auto* c = o->add_component<FPSCounter>();
  t.frames(1);
  EXPECT_FALSE(label->enabled());
  t.w.time.time_scale = 0;
  // 60 frames of 0.02 s make 1.2 s of real time, enough for one readout although game time stands
  // still. The rate is measured even while the label is hidden.
  t.frames(60);
  EXPECT_EQ(c->gotIntervals, 1);
  EXPECT_NEAR(c->GetFPS(), 50, 0.01f);
}

}  // namespace
}  // namespace af
