/*
 * Drives the battle camera through simulated touches, mouse, keys and pad buttons, then checks the
 * camera, its buttons and lens, and the aircraft it controls. The fixture builds one camera rig
 * for each test; fly() hands it an aircraft with the AI switched off, while the findplayer tests
 * let the camera choose its own. Input is set first and then needs a frame to take effect, so the
 * helpers pair each press and each release with one frame. Results are read from timers such as
 * addspeed_time or the reload values, which the camera's orders start and the aircraft's own step
 * runs down. Most expected numbers therefore follow from the frame length dt and from the camera
 * updating before the aircraft.
 */
#include "presentation/cam_sys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/aircraft_fixture.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/ui_image.h"
#include "test_world.h"

namespace af {
namespace {

// 1280 x 720: stick range 720 / 8 = 90, buttons 720 / 6 = 120 pixels.
constexpr int screen_w = 1280;
constexpr int screen_h = 720;
constexpr float range = 90;
// The four spots are the centres of 120 pixel squares counted from the lower right corner. The
// fire button covers x 1160 to 1280 and y 0 to 120, so its centre is (1220, 60); the sniper button
// sits above it, and the shotgun and missile buttons lie one square to the left.
constexpr vec2 fire_spot{1220, 60};
constexpr vec2 sniper_spot{1220, 180};
constexpr vec2 shootgun_spot{1100, 60};
constexpr vec2 missile_spot{1100, 180};
// The button block reaches from x 1040 and up to y 240, so (800, 400) clears it on both axes while
// staying right of the middle at 640.
constexpr vec2 open_right{800, 400};  // right half, off the buttons
constexpr vec2 stick_spot{300, 300};

// The frame length behind the worked numbers below: 5 frames make 0.1 s. It has to match the
// length that frames() steps.
constexpr float dt = 0.02f;

class cam_sys_test : public ::testing::Test, public test_world {
 public:
  // The rig is created before any aircraft, and this order matters: the camera feeds a timer first
  // and the aircraft spends dt of it in the same frame. Building the camera later would shift the
  // frame counts and the "0.2 s less dt" limits by one step.
  cam_sys_test() {
    add_physics(w);
    w.input.set_screen_size(screen_w, screen_h);
    cam = build_camera_rig();
  }

  // The main camera as the battle scene has it: lens, controls, overlay layer, speed wind.
  cam_sys* build_camera_rig() {
    scene_object* o = w.create_object("Main Camera");
    o->set_tag(camera::main_tag);
    o->add_component<camera>();
    auto* c = o->add_component<cam_sys>();
    // Chase distance and height are set to plain values that the placement tests use as 5 and 2. A
    // findplayer run on an aircraft with a sphere hull overwrites them.
    c->cam_dis = 5;
    c->cam_height = 2;
    scene_object* layer = w.create_object("guilayer", o);
    c->guilayer = layer;
    // Each button is a child of the layer and carries an image, because the tests read its
    // rectangle and tint from there.
    auto button = [&](const char* name) {
      scene_object* b = w.create_object(name, layer);
      b->add_component<ui_image>();
      return object_ref(b);
    };
    c->fire_button = button("fire");
    c->sniper_button = button("sniper");
    c->shootgun_button = button("shootgun");
    // The missile button is held in the field viewback_button; the separate flag viewback turns
    // the camera round.
    c->viewback_button = button("missile");
    c->sniper_fire_button = button("sniper_fire");
    c->sniper_cancel_button = button("sniper_cancel");
    scene_object* wind = w.create_object("wind", o);
    wind->add_component<particle_emitter>();
    c->wind = wind;
    return c;
  }

  // An aircraft from its template handed to the camera like the battle HUD does, flown for a
  // second so that a first tap is no double tap.
  plane_sys& fly(const std::string& name) {
    // The aircraft starts 100 up with the identity rotation, as the quaternion takes its w part
    // first.
    scene_object* a = w.instantiate(w.template_named(name), vec3(0, 100, 0), quat(1, 0, 0, 0));
    auto* ai = a->get_component<ai_sys>();
    // The camera ignores the controls while the AI is enabled, so it must be off before a test
    // sends input.
    ai->set_enabled(false);
    // The three references are set together and before the first step, in place of a findplayer
    // run. Chase distance and height therefore stay at the rig's values.
    cam->player = a;
    cam->plane_sys = a->get_component<plane_sys>();
    cam->ai_sys = ai;
    step(1);
    return *cam->plane_sys;
  }

  // A tap lasts two frames, one with the finger down and one after it lifts. Two taps with
  // frames(3) between them thus start 5 frames, or 0.1 s, apart. The finger id matters only when
  // several touches overlap.
  void tap(vec2 p, int id = 0) {
    w.input.touch_begin(id, p);
    frames(1);
    w.input.touch_end(id);
    frames(1);
  }
  // The pointer is moved before the button goes down, so that the press is seen at p.
  void click(vec2 p) {
    w.input.mouse_move(p);
    w.input.mouse_down();
    frames(1);
    w.input.mouse_up();
    frames(1);
  }
  void press_key(const char* key) {
    w.input.key_down(key);
    frames(1);
    w.input.key_up(key);
    frames(1);
  }
  void press_button(int n) {
    w.input.button_down(n);
    frames(1);
    w.input.button_up(n);
    frames(1);
  }

  // Asks for activity in the hierarchy, so a button also counts as hidden when the layer above it
  // is switched off.
  static bool shown(const object_ref& b) { return b->active_in_hierarchy(); }
  // Normal flight's buttons are up and sniper mode's are down.
  bool normal_buttons() const {
    // Of the normal buttons only the fire button is asked, because the sniper, shotgun and missile
    // buttons also depend on the weapons fitted.
    return shown(cam->fire_button) && !shown(cam->sniper_fire_button) &&
           !shown(cam->sniper_cancel_button);
  }
  float fov() const { return cam->get_component<camera>()->field_of_view; }
  camera& lens() const { return *cam->get_component<camera>(); }
  bool wind_on() const { return cam->wind->get_component<particle_emitter>()->emitting(); }
  // Follows two references without a check: call it after fly() and with an aircraft that has a
  // cannon. player_5 has one, player_0 does not.
  sniper_sys& cannon() const { return *cam->plane_sys->sniper_sys; }

  cam_sys* cam = nullptr;
};

// --- layout ---

struct layout_case {
  // The heights 500 and 499 lie on either side of a change of rule: from 500 up the divisors are 8
  // and 6, below it they are 5 and 4. The shorter screen therefore gets the larger controls, 124
  // pixels against 83.
  int width, height;
  float touch_range, button;
};

// GoogleTest finds this overload through the namespace of the type and prints the case by it;
// otherwise a failure would show the raw bytes of the struct.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class cam_sys_layout : public cam_sys_test, public ::testing::WithParamInterface<layout_case> {};

TEST_P(cam_sys_layout, stick_range_and_button_block_follow_the_screen_height) {
  const layout_case c = GetParam();
  // Replaces the size set by the fixture after the rig exists, so the test also shows that the
  // layout follows a later change of screen size within one frame.
  w.input.set_screen_size(c.width, c.height);
  frames(1);
  const float s = c.button;
  const float x = static_cast<float>(c.width);
  EXPECT_FLOAT_EQ(cam->touch_range, c.touch_range);
  auto rect = [](const object_ref& b) { return b->get_component<ui_image>()->rect; };
  // Rectangles are x, y, width and height. At 1280 x 720 the fire button is (1160, 0, 120, 120)
  // and the missile button (1040, 120, 120, 120).
  EXPECT_EQ(rect(cam->fire_button), vec4(x - s, 0, s, s));
  EXPECT_EQ(rect(cam->sniper_button), vec4(x - s, s, s, s));
  EXPECT_EQ(rect(cam->shootgun_button), vec4(x - 2 * s, 0, s, s));
  EXPECT_EQ(rect(cam->viewback_button), vec4(x - 2 * s, s, s, s));
  // The sniper mode buttons lie exactly over the fire and sniper buttons. The same spot therefore
  // means "shoot" or "cancel" once the mode is on, which the sniper tests rely on.
  EXPECT_EQ(rect(cam->sniper_fire_button), rect(cam->fire_button));
  EXPECT_EQ(rect(cam->sniper_cancel_button), rect(cam->sniper_button));
  EXPECT_FALSE(shown(cam->sniper_fire_button));
  EXPECT_FALSE(shown(cam->sniper_cancel_button));
  EXPECT_FALSE(wind_on());
  EXPECT_FLOAT_EQ(w.audio.listener_volume, 0.35f);
}

// Integer divisions: 719 / 8 = 89, 719 / 6 = 119; 499 / 5 = 99, 499 / 4 = 124.
INSTANTIATE_TEST_SUITE_P(screens, cam_sys_layout,
                         ::testing::Values(layout_case{1280, 720, 90, 120},
                                           layout_case{1280, 719, 89, 119},
                                           layout_case{1280, 500, 62, 83},
                                           layout_case{800, 499, 99, 124}));

// --- the two halves and the stick ---

TEST_F(cam_sys_test, exactly_half_the_width_is_the_right_half) {
  plane_sys& f = fly("player_5");
  // Pixel 640 counts as right and 639 as left. A left finger sets the stick origin where it lands;
  // a right finger leaves the origin at zero, which stands for "no stick".
  w.input.touch_begin(0, vec2(screen_w / 2, 300));
  frames(1);
  EXPECT_TRUE(cam->addspeed) << "a right-half finger off the buttons boosts";
  EXPECT_GT(f.addspeed_time, 0);
  EXPECT_EQ(cam->move_org, vec2(0));
  w.input.touch_end(0);
  frames(1);
  EXPECT_FALSE(cam->addspeed);

  w.input.touch_begin(1, vec2(screen_w / 2 - 1, 300));
  frames(1);
  EXPECT_EQ(cam->move_org, vec2(screen_w / 2 - 1, 300));
  EXPECT_FALSE(cam->addspeed);
}

TEST_F(cam_sys_test, stick_deflection_is_clamped_per_axis_and_fades_while_the_finger_rests) {
  plane_sys& f = fly("player_5");
  w.input.touch_begin(0, stick_spot);
  frames(1);
  // The origin is the landing point itself, so a finger that has not moved steers nowhere.
  EXPECT_EQ(cam->move_dir, vec2(0));

  w.input.touch_move(0, stick_spot + vec2(50, 200));
  frames(1);
  // The origin drifts 1 % of the way (0.5 x dt) before the deflection is taken.
  EXPECT_NEAR(cam->move_dir.x, 49.5f, 1e-3f);
  // The vertical offset is 200, or 198 after the drift, and is cut to the range of 90. The
  // horizontal 49.5 is below it and stays, since the axes are clamped one by one.
  EXPECT_FLOAT_EQ(cam->move_dir.y, range);
  EXPECT_NEAR(f.move_dir.x, 49.5f / range, 1e-5f);
  EXPECT_FLOAT_EQ(f.move_dir.y, 1);

  frames(50);
  // The origin closes 1 % of the gap in each frame, so after 51 frames 50 x 0.99^51, about 29.9,
  // is left. The vertical gap has shrunk from 200 to about 120, still beyond 90.
  EXPECT_NEAR(cam->move_dir.x, 50 * std::pow(0.99f, 51), 0.01f);
  EXPECT_FLOAT_EQ(cam->move_dir.y, range) << "still beyond the range after a second";

  // Measured from the drifted origin, not from stick_spot. The drift takes 300 down to 297, and
  // both axes are then clamped to -90, which divided by the range gives -1.
  w.input.touch_move(0, cam->move_org + vec2(-300, -300));
  frames(1);
  EXPECT_EQ(f.move_dir, vec2(-1, -1)) << "diagonal input reaches the corner";

  w.input.touch_end(0);
  frames(1);
  EXPECT_EQ(cam->move_org, vec2(0));
  EXPECT_EQ(cam->move_dir, vec2(0));
}

TEST_F(cam_sys_test, axes_steer_only_while_no_finger_touches_the_screen) {
  plane_sys& f = fly("player_5");
  w.input.set_stick(vec2(0.6f, -0.8f));
  frames(1);
  EXPECT_NE(w.input.get_axis("Horizontal"), 0);
  // Compared with what the input service reports and not with 0.6, so the test holds however the
  // service shapes the raw stick value.
  EXPECT_FLOAT_EQ(f.move_dir.x, w.input.get_axis("Horizontal"));
  EXPECT_FLOAT_EQ(f.move_dir.y, w.input.get_axis("Vertical"));

  // The stick is still pushed at this point, so the zero shows that a finger anywhere on the
  // screen shuts the axes out.
  w.input.touch_begin(0, open_right);
  frames(1);
  EXPECT_EQ(f.move_dir, vec2(0)) << "a finger on the right half leaves no stick to steer with";
}

TEST_F(cam_sys_test, sniper_mode_damps_steering_to_a_fifth) {
  plane_sys& f = fly("player_5");
  press_key("k");
  ASSERT_TRUE(cam->sniper_mode);

  w.input.set_stick(vec2(0.6f, -0.8f));
  frames(1);
  // The damping applies to both sources: here to the axes, and below to a touch stick that would
  // otherwise give 1.
  EXPECT_NEAR(f.move_dir.x, w.input.get_axis("Horizontal") * 0.2f, 1e-6f);
  EXPECT_NEAR(f.move_dir.y, w.input.get_axis("Vertical") * 0.2f, 1e-6f);

  w.input.set_stick(vec2(0));
  w.input.touch_begin(0, stick_spot);
  frames(1);
  w.input.touch_move(0, stick_spot + vec2(200, 0));
  frames(1);
  EXPECT_NEAR(f.move_dir.x, 0.2f, 1e-6f) << "full deflection, a fifth of it";
  EXPECT_EQ(f.move_dir.y, 0);
}

// --- the gun trigger ---

TEST_F(cam_sys_test, trigger_held_on_the_fire_button_feeds_the_gun_until_any_right_finger_lifts) {
  plane_sys& f = fly("player_5");
  // Finger 0 stays on the fire button to the end of the test; finger 1 comes and goes beside it.
  // The trigger starts on a touch that begins on the button and ends when a finger on the right
  // half lifts.
  w.input.touch_begin(0, fire_spot);
  frames(1);
  EXPECT_EQ(cam->fire_button->get_component<ui_image>()->colour, vec4(0.3f, 0.3f, 0.3f, 0.5f));
  w.input.touch_begin(1, open_right);
  for (int i = 0; i < 50; ++i) {
    frames(1);
    ASSERT_TRUE(cam->fire);
    // Each held frame refills the timer to 0.2 s and the aircraft then spends one dt, so 0.18 is
    // the least that can be seen. A lower value would mean a frame in which the gun was not fed.
    ASSERT_GE(f.machinegun_firetime, 0.2f - dt) << "frame " << i;
  }

  w.input.touch_end(1);
  frames(1);
  EXPECT_FALSE(cam->fire) << "the finger still on the fire button does not restart the gun";
  EXPECT_EQ(cam->fire_button->get_component<ui_image>()->colour, vec4(0.5f, 0.5f, 0.5f, 0.5f));
  // Longer than the 0.2 s last fed, so the timer must have run out if nothing refilled it.
  step(0.3);
  EXPECT_LE(f.machinegun_firetime, 0);
}

struct trigger_case {
  // The name also becomes part of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(input_service&)> down, up;
};

void PrintTo(const trigger_case& c, std::ostream* os) { *os << c.name; }

class cam_sys_trigger : public cam_sys_test, public ::testing::WithParamInterface<trigger_case> {};

TEST_P(cam_sys_trigger, trigger_lives_from_press_to_release) {
  plane_sys& f = fly("player_5");
  GetParam().down(w.input);
  step(1);
  EXPECT_TRUE(cam->fire);
  EXPECT_GE(f.machinegun_firetime, 0.2f - dt);
  GetParam().up(w.input);
  frames(1);
  EXPECT_FALSE(cam->fire);
  step(0.3);
  EXPECT_LE(f.machinegun_firetime, 0) << "the fed 0.2 s run out";
}

INSTANTIATE_TEST_SUITE_P(
    inputs, cam_sys_trigger,
    ::testing::Values(trigger_case{"key_j", [](input_service& i) { i.key_down("j"); },
                                   [](input_service& i) { i.key_up("j"); }},
                      trigger_case{"joystick_1", [](input_service& i) { i.button_down(1); },
                                   [](input_service& i) { i.button_up(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- boost taps and the cobra ---

struct tap_case {
  const char* name;
  std::function<void(cam_sys_test&)> tap;
};

void PrintTo(const tap_case& c, std::ostream* os) { *os << c.name; }

// Each function is one complete boost tap of two frames, with press and release. They share one
// signature so that the tables can treat the inputs alike.
void boost_touch(cam_sys_test& t) { t.tap(open_right); }
void boost_space(cam_sys_test& t) { t.press_key("space"); }
void boost_pad(cam_sys_test& t) { t.press_button(7); }
void boost_mouse_as_touch(cam_sys_test& t) {
  // Without this switch a click on the right half is no boost, as a later test checks. It stays on
  // for the rest of that test.
  t.w.input.mouse_as_touch = true;
  t.click(open_right);
}

class cam_sys_boost_tap : public cam_sys_test, public ::testing::WithParamInterface<tap_case> {};

TEST_P(cam_sys_boost_tap, two_taps_within_0_3_s_start_the_cobra) {
  plane_sys& f = fly("player_5");
  GetParam().tap(*this);
  EXPECT_EQ(f.yanjingshe_time, 0);
  frames(3);  // 0.1 s after the first tap
  GetParam().tap(*this);
  // The second tap ends two frames after its press, so about 0.96 of the 1 s is left; the limit of
  // 0.94 leaves a frame to spare.
  EXPECT_GT(f.yanjingshe_time, 1 - 3 * dt) << "do_yanjingshe(1)";
}

TEST_P(cam_sys_boost_tap, a_late_tap_cancels_a_running_cobra) {
  plane_sys& f = fly("player_5");
  GetParam().tap(*this);
  // Set by hand to 2 s, so that it cannot run out during the 0.4 s wait. The zero at the end must
  // come from the late tap.
  f.yanjingshe_time = 2;
  step(0.4);
  GetParam().tap(*this);
  EXPECT_EQ(f.yanjingshe_time, 0);
}

INSTANTIATE_TEST_SUITE_P(inputs, cam_sys_boost_tap,
                         ::testing::Values(tap_case{"touch", &boost_touch},
                                           tap_case{"space", &boost_space},
                                           tap_case{"joystick_7", &boost_pad},
                                           tap_case{"mouse_as_touch", &boost_mouse_as_touch}),
                         [](const auto& info) { return std::string(info.param.name); });

// Space taps `gap` seconds apart, in frames of 0.01 s: the window is 0.3 s.
struct cobra_gap_case {
  const char* name;
  float gap;
  bool cobra;
  friend void PrintTo(const cobra_gap_case& c, std::ostream* os) { *os << c.name; }
};

class cam_sys_cobra_window : public cam_sys_test,
                             public ::testing::WithParamInterface<cobra_gap_case> {};

TEST_P(cam_sys_cobra_window, a_second_tap_starts_the_cobra_only_inside_the_window) {
  constexpr double fine_dt = 0.01;
  plane_sys& f = fly("player_5");
  // Rounded and not cut off, because 0.29 / 0.01 can come out just under 29 and would then lose a
  // frame.
  const int steps = static_cast<int>(std::lround(GetParam().gap / fine_dt));
  w.input.key_down("space");
  w.step(fine_dt);
  w.input.key_up("space");
  // Starts at 1 because the frame of the first press already counts. For a gap of 0.29 s that
  // makes 1 + 28 frames, and the second press falls on the 29th frame after the first.
  for (int i = 1; i < steps; ++i) w.step(fine_dt);
  w.input.key_down("space");
  w.step(fine_dt);
  EXPECT_EQ(f.yanjingshe_time > 0, GetParam().cobra);
}

INSTANTIATE_TEST_SUITE_P(gaps, cam_sys_cobra_window,
                         ::testing::Values(cobra_gap_case{"taps_0_29_s_apart", 0.29f, true},
                                           cobra_gap_case{"taps_0_31_s_apart", 0.31f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last frame that holds the boost feeds 0.2 s of it; that frame's flight step (after the
// camera's, which was made first) spends 0.02 s, so nine more frames boost.
TEST_F(cam_sys_test, the_boost_lapses_0_2_s_after_the_last_hold) {
  plane_sys& f = fly("player_5");
  w.input.key_down("space");
  frames(5);
  w.input.key_up("space");
  int frames_left = 0;
  // The small limit absorbs the rounding left over from repeated subtraction, which could add a
  // tenth frame. The cap of 100 turns a boost that never ends into a failure and not a hang.
  while (f.addspeed_time > 1e-5f && frames_left < 100) {
    frames(1);
    ++frames_left;
  }
  EXPECT_EQ(frames_left, 9);
}

// Each frame of a hit the camera jumps along its up and right axes by a draw in
// [-27.1, 27.1] times the frame's duration.
TEST_F(cam_sys_test, a_hit_shakes_the_camera_by_27_1_per_second_at_most) {
  plane_sys& f = fly("player_5");
  for (int i = 0; i < 20; ++i) {
    // Set again in each pass so that the hit cannot expire during the loop.
    f.been_hit = 1;
    // A copy of the generator yields the same numbers that the camera is about to draw, without
    // advancing the world's own. The draws below must keep the camera's order, first up and then
    // right.
    random_source draws = w.random;
    const vec3 before = cam->object().position();
    // Both axes are taken before the update, because the shake is measured along the camera's axes
    // as they were at that moment.
    const vec3 up = cam->object().up(), right = cam->object().right();
    // Called directly and not through a frame, so that the movement of the aircraft and of the
    // chase view does not mix with the shake.
    cam->update();
    const vec3 moved = cam->object().position() - before;
    const float expected_up = draws.range(-27.1f, 27.1f) * dt;
    const float expected_right = draws.range(-27.1f, 27.1f) * dt;
    ASSERT_NEAR(glm::dot(moved, up), expected_up, 1e-4f) << "frame " << i;
    ASSERT_NEAR(glm::dot(moved, right), expected_right, 1e-4f) << "frame " << i;
    frames(1);
  }
}

// From the normal 60 degrees the sniper view closes on 30 at 5 x dt a frame.
TEST_F(cam_sys_test, the_sniper_view_zooms_at_5_times_the_frame_duration) {
  fly("player_5");
  press_key("k");
  ASSERT_TRUE(cam->sniper_mode);
  // press_key has already run two frames of zoom, so the view is put back to 60 to measure one
  // clean step: a tenth of the 30 degrees, down to 57.
  lens().field_of_view = 60;
  frames(1);
  EXPECT_NEAR(fov(), 60 - 30 * 5 * dt, 1e-4f);
}

// The pause panel's buttons sit on the right half: clicking them must not fly the aircraft.
TEST_F(cam_sys_test, a_mouse_click_on_the_right_half_is_no_boost_tap) {
  plane_sys& f = fly("player_5");
  click(open_right);
  EXPECT_FALSE(f.addspeed);
  frames(3);
  click(open_right);
  // The two clicks are 5 frames, or 0.1 s, apart, so they would start a cobra if they counted as
  // boost taps.
  EXPECT_EQ(f.yanjingshe_time, 0);
  EXPECT_FALSE(f.addspeed);
}

TEST_F(cam_sys_test, a_tap_on_a_button_is_no_boost_tap) {
  plane_sys& f = fly("player_5");
  // The tap on the fire button falls 0.2 s from both of its neighbours. If it counted as a boost
  // tap, the last tap would fall inside the 0.3 s window and start the cobra.
  tap(open_right);
  frames(8);
  tap(fire_spot);  // 0.2 s later
  frames(8);
  tap(open_right);  // 0.4 s after the last boost tap
  EXPECT_EQ(f.yanjingshe_time, 0);
}

// --- sniper mode ---

struct sniper_path {
  // One way into sniper mode and one way out. shoots tells whether leaving fires the cannon;
  // restores_buttons is checked only after entry by touch, since the keyboard never swapped the
  // buttons.
  const char* name;
  bool enter_by_touch;
  std::function<void(cam_sys_test&)> leave;
  bool shoots;
  bool restores_buttons;  // the touch paths and the double tap
};

void PrintTo(const sniper_path& c, std::ostream* os) { *os << c.name; }

class cam_sys_sniper : public cam_sys_test, public ::testing::WithParamInterface<sniper_path> {
 public:
  void enter() {
    if (GetParam().enter_by_touch)
      tap(sniper_spot);
    else
      press_key("k");
  }
};

TEST_P(cam_sys_sniper, leaves_sniper_mode) {
  const sniper_path& p = GetParam();
  fly("player_5");
  enter();
  ASSERT_TRUE(cam->sniper_mode);
  EXPECT_EQ(normal_buttons(), !p.enter_by_touch) << "the keyboard changes the flag alone";

  p.leave(*this);
  EXPECT_FALSE(cam->sniper_mode);
  // A reload time above zero is the trace a shot leaves, so it stands for "the cannon fired".
  EXPECT_EQ(cannon().sniper_reload > 0, p.shoots);
  EXPECT_FALSE(cam->fire) << "a sniper shot leaves the machine gun alone";
  if (p.enter_by_touch) {
    EXPECT_EQ(normal_buttons(), p.restores_buttons);
  }
  if (p.enter_by_touch && p.restores_buttons) {
    EXPECT_TRUE(shown(cam->sniper_button));
    EXPECT_TRUE(shown(cam->shootgun_button));
    EXPECT_TRUE(shown(cam->viewback_button));
  }
}

// The second tap starts 5 frames, or 0.1 s, after the first and so lies inside the 0.3 s window.
void double_tap(cam_sys_test& t, void (*one)(cam_sys_test&)) {
  one(t);
  t.frames(3);
  one(t);
}

// The cancel row taps the sniper spot again and the fire row the fire spot, because the sniper
// mode buttons lie over those two. The keys k and j leave the mode without touching the buttons,
// so after entry by touch the normal ones stay hidden.
INSTANTIATE_TEST_SUITE_P(
    paths, cam_sys_sniper,
    ::testing::Values(
        sniper_path{"cancel_button", true, [](cam_sys_test& t) { t.tap(sniper_spot); }, false,
                    true},
        sniper_path{"fire_button", true, [](cam_sys_test& t) { t.tap(fire_spot); }, true, true},
        sniper_path{"key_k_after_touch", true, [](cam_sys_test& t) { t.press_key("k"); }, false,
                    false},
        sniper_path{"key_j_after_touch", true, [](cam_sys_test& t) { t.press_key("j"); }, true,
                    false},
        sniper_path{"double_tap", true, [](cam_sys_test& t) { double_tap(t, &boost_touch); }, false,
                    true},
        sniper_path{"key_k", false, [](cam_sys_test& t) { t.press_key("k"); }, false, false},
        sniper_path{"joystick_0", false, [](cam_sys_test& t) { t.press_button(0); }, false, false},
        sniper_path{"key_l", false, [](cam_sys_test& t) { t.press_key("l"); }, true, false},
        sniper_path{"key_i", false, [](cam_sys_test& t) { t.press_key("i"); }, true, false},
        sniper_path{"space_double_tap", false, [](cam_sys_test& t) { double_tap(t, &boost_space); },
                    false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct held_boost_case {
  const char* name;
  std::function<void(input_service&)> hold;
  bool boosts;
};
void PrintTo(const held_boost_case& c, std::ostream* os) { *os << c.name; }

class cam_sys_sniper_boost : public cam_sys_test,
                             public ::testing::WithParamInterface<held_boost_case> {};

// Only the keyboard and the pad refuse the boost in sniper mode; a finger off the buttons
// still holds it.
TEST_P(cam_sys_sniper_boost, a_held_boost_in_sniper_mode) {
  const held_boost_case& c = GetParam();
  plane_sys& f = fly("player_5");
  press_key("k");
  ASSERT_TRUE(cam->sniper_mode);
  c.hold(w.input);
  // Holds the input well past its first frame, so that a boost refused on the press but granted
  // later would also show.
  frames(5);
  EXPECT_TRUE(cam->sniper_mode) << "a single tap keeps sniper mode";
  EXPECT_EQ(cam->addspeed, c.boosts);
  EXPECT_EQ(f.addspeed, c.boosts);
  EXPECT_EQ(f.addspeed_time > 0, c.boosts);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, cam_sys_sniper_boost,
    ::testing::Values(
        held_boost_case{"space_refused", [](input_service& i) { i.key_down("space"); }, false},
        held_boost_case{"joystick_7_refused", [](input_service& i) { i.button_down(7); }, false},
        held_boost_case{"touch_off_the_buttons_boosts",
                        [](input_service& i) { i.touch_begin(0, open_right); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct idle_button_case {
  const char* name;
  vec2 spot;
  // A pointer to member names the button, since the table is built before any camera exists. It is
  // resolved with cam->* inside the test.
  object_ref cam_sys::*button;
};
void PrintTo(const idle_button_case& c, std::ostream* os) { *os << c.name; }

class cam_sys_sniper_idle_button : public cam_sys_test,
                                   public ::testing::WithParamInterface<idle_button_case> {};

// In sniper mode the hidden missile and shotgun buttons still answer, with a tint only.
TEST_P(cam_sys_sniper_idle_button, a_touch_only_tints_the_button) {
  const idle_button_case& c = GetParam();
  plane_sys& f = fly("player_5");
  tap(sniper_spot);
  ASSERT_TRUE(cam->sniper_mode);
  w.input.touch_begin(0, c.spot);
  frames(1);
  EXPECT_EQ((cam->*c.button)->get_component<ui_image>()->colour, vec4(0.3f, 0.3f, 0.3f, 0.5f));
  w.input.touch_end(0);
  frames(1);
  EXPECT_TRUE(cam->sniper_mode);
  EXPECT_FALSE(normal_buttons());
  // The reload times stay at or below zero when nothing was fired, so the three checks together
  // rule out a shot from any of these weapons.
  EXPECT_LE(f.sniper_sys->sniper_reload, 0) << "no sniper shot";
  EXPECT_LE(f.missile_con->missile_reload, 0) << "no missile";
  EXPECT_LE(f.shootgun_sys->shootgun_reload, 0) << "no shotgun shot";
}

INSTANTIATE_TEST_SUITE_P(
    buttons, cam_sys_sniper_idle_button,
    ::testing::Values(idle_button_case{"missile", missile_spot, &cam_sys::viewback_button},
                      idle_button_case{"shotgun", shootgun_spot, &cam_sys::shootgun_button}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cam_sys_test, sniper_entry_needs_a_ready_cannon_and_the_body_at_rest) {
  fly("player_5");
  // A reload above zero blocks both ways in. The key and the tap together take 4 frames, far less
  // than the 1 set here.
  cannon().sniper_reload = 1;
  press_key("k");
  tap(sniper_spot);
  EXPECT_FALSE(cam->sniper_mode) << "reloading";
  EXPECT_TRUE(normal_buttons());

  cannon().sniper_reload = 0;
  // The body rests at a pitch of 80, and 40 stands for the middle of a cobra. The cannon is ready
  // by now, so the refusal can only come from the pitch.
  cam->plane_sys->plane_body->set_local_euler_angles(vec3(40, 0, 0));
  press_key("k");
  EXPECT_FALSE(cam->sniper_mode) << "cobra under way";

  step(0.5);  // the body is back at 80
  tap(sniper_spot);
  EXPECT_TRUE(cam->sniper_mode);
  EXPECT_FALSE(shown(cam->sniper_button));
  EXPECT_FALSE(shown(cam->fire_button));
  EXPECT_TRUE(shown(cam->sniper_fire_button));
  EXPECT_TRUE(shown(cam->sniper_cancel_button));
}

TEST_F(cam_sys_test, no_sniper_mode_without_a_cannon) {
  fly("player_0");
  press_key("k");
  // Both ways in are tried on an aircraft without a cannon. cannon() must not be used here, as
  // there is nothing for it to refer to.
  tap(sniper_spot);
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_TRUE(normal_buttons());
}

// --- joystick button 3 ---

TEST_F(cam_sys_test, joystick_button_3_fires_shotgun_and_missile_together) {
  plane_sys& f = fly("player_5");
  press_button(3);
  EXPECT_GT(f.shootgun_sys->shootgun_reload, 0);
  EXPECT_GT(f.missile_con->missile_reload, 0);
}

TEST_F(cam_sys_test, joystick_button_3_in_sniper_mode_fires_the_cannon_then_a_missile) {
  plane_sys& f = fly("player_5");
  press_key("k");
  ASSERT_TRUE(cam->sniper_mode);
  press_button(3);
  // The button leaves sniper mode with the cannon shot, and the missile goes out as well. The
  // shotgun, which the same button fires in normal flight, stays quiet.
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_GT(f.sniper_sys->sniper_reload, 0);
  EXPECT_GT(f.missile_con->missile_reload, 0);
  EXPECT_LE(f.shootgun_sys->shootgun_reload, 0);
}

// --- when the controls stand still ---

TEST_F(cam_sys_test, input_is_ignored_while_the_ai_flies_the_aircraft) {
  fly("player_5");
  cam->ai_sys->set_enabled(true);
  w.input.key_down("space");
  // The finger lands on the left half and then moves, which would set a stick origin if the camera
  // were listening.
  w.input.touch_begin(0, stick_spot);
  frames(1);
  w.input.touch_move(0, stick_spot + vec2(40, 0));
  press_key("k");
  EXPECT_FALSE(cam->addspeed);
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_EQ(cam->move_org, vec2(0));
}

TEST_F(cam_sys_test, crash_ends_sniper_mode_and_input) {
  plane_sys& f = fly("player_5");
  tap(sniper_spot);
  ASSERT_TRUE(cam->sniper_mode);
  // Far more damage than the aircraft can take. The wait that follows gives the crash time to
  // reach both the aircraft and the camera.
  f.plane_info->gotdamage(100000, "enemy", 0);
  step(0.3);
  ASSERT_TRUE(f.crash);
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_FALSE(normal_buttons()) << "the crash leaves the buttons as they were";

  // Fresh input after the crash: neither the boost key nor a left finger may have an effect.
  w.input.key_down("space");
  w.input.touch_begin(0, stick_spot);
  frames(2);
  EXPECT_FALSE(cam->addspeed);
  EXPECT_EQ(cam->move_org, vec2(0));
}

TEST_F(cam_sys_test, nothing_happens_without_an_aircraft) {
  w.input.key_down("space");
  step(0.5);
  EXPECT_FALSE(cam->addspeed);
  EXPECT_FLOAT_EQ(fov(), 60);
}

// --- lens ---

struct lens_case {
  const char* name;
  // Runs after fly(), so a state is reached from normal flight at about 60 degrees. Held keys stay
  // down until the view is measured.
  std::function<void(cam_sys_test&, plane_sys&)> set_up;
  float target;
  bool wind;
};

void PrintTo(const lens_case& c, std::ostream* os) { *os << c.name; }

class cam_sys_lens : public cam_sys_test, public ::testing::WithParamInterface<lens_case> {};

TEST_P(cam_sys_lens, field_of_view_settles_on_the_flight_state_target) {
  plane_sys& f = fly("player_5");
  GetParam().set_up(*this, f);
  // 125 frames for the view to settle. It approaches its target by a share of the gap and never
  // quite lands on it, hence the tolerance of 1 degree.
  step(2.5);
  EXPECT_NEAR(fov(), GetParam().target, 1);
  EXPECT_EQ(wind_on(), GetParam().wind);
}

INSTANTIATE_TEST_SUITE_P(
    states, cam_sys_lens,
    ::testing::Values(lens_case{"normal", [](cam_sys_test&, plane_sys&) {}, 60, false},
                      lens_case{"boost",
                                [](cam_sys_test& t, plane_sys&) { t.w.input.key_down("space"); },
                                90, true},
                      lens_case{"sniper",
                                [](cam_sys_test& t, plane_sys&) {
                                  t.press_key("k");
                                  t.w.input.key_down(
                                      "space");  // the keyboard refuses the boost here
                                },
                                30, false},
                      lens_case{"computer_flown",
                                [](cam_sys_test& t, plane_sys& f) {
                                  f.plane_info->ai_sys->set_enabled(true);
                                  t.w.input.key_down("space");
                                },
                                70, false},
                      lens_case{"crash",
                                [](cam_sys_test& t, plane_sys& f) {
                                  // Boosts for 0.1 s before the crash and never releases the key.
                                  // The wind must stop and the view go to 70 all the same.
                                  t.w.input.key_down("space");
                                  t.frames(5);
                                  f.plane_info->gotdamage(100000, "enemy", 0);
                                },
                                70, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ease_case {
  // With a step of dt, 90 becomes 89.4 and 61 becomes 60.98. At 15 x dt, or 0.3 of the gap, 60.5
  // becomes 60.35 and 30 becomes 39. The case at exactly 60.5 shows that the limit belongs to the
  // fast side.
  float from, after_one_frame;
};

void PrintTo(const ease_case& c, std::ostream* os) { *os << "from " << c.from; }

class cam_sys_ease_back : public cam_sys_test, public ::testing::WithParamInterface<ease_case> {};

// From 90 the view returns at rate dt; within 60.5 it snaps at 15 x dt.
TEST_P(cam_sys_ease_back, normal_flight_eases_slowly_from_wide_and_snaps_from_narrow) {
  fly("player_5");
  lens().field_of_view = GetParam().from;
  frames(1);
  EXPECT_NEAR(fov(), GetParam().after_one_frame, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(steps, cam_sys_ease_back,
                         ::testing::Values(ease_case{90, 90 - 30 * dt}, ease_case{61, 61 - 1 * dt},
                                           ease_case{60.5f, 60.5f - 0.5f * 15 * dt},
                                           ease_case{30, 30 + 30 * 15 * dt}));

TEST_F(cam_sys_test, leaving_a_boost_the_view_creeps_to_60_5_then_snaps) {
  fly("player_5");
  lens().field_of_view = 90;
  int frames_to_snap = 0;
  // The cap ends the loop if the view never gets there; the count below then fails.
  while (fov() > 60.5f && frames_to_snap < 1000) {
    frames(1);
    ++frames_to_snap;
  }
  // 30 degrees above 60 down to 0.5 at 2 % a frame: ln(60) / -ln(0.98) = 202.7 frames.
  EXPECT_EQ(frames_to_snap, 203);
  // About 0.5 degrees are left, and ten fast steps keep 0.7^10 of that, about 0.014. At the slow
  // rate about 0.4 would remain, so the 0.05 limit tells the two apart.
  frames(10);
  EXPECT_NEAR(fov(), 60, 0.05f);
}

// --- placement ---

struct view_case {
  const char* name;
  bool sniper, hold_o, viewback;
  bool looks_back;
};

void PrintTo(const view_case& c, std::ostream* os) { *os << c.name; }

class cam_sys_view : public cam_sys_test, public ::testing::WithParamInterface<view_case> {};

TEST_P(cam_sys_view, rides_behind_or_in_front_of_the_aircraft) {
  const view_case& c = GetParam();
  fly("player_5");
  // Sniper mode is entered before the o key goes down and then outranks it: the view stays behind.
  if (c.sniper) press_key("k");
  ASSERT_EQ(cam->sniper_mode, c.sniper);
  if (c.hold_o) w.input.key_down("o");
  cam->viewback = c.viewback;
  frames(2);

  scene_object& a = *cam->player;
  // Looking back, the camera sits ahead of the nose at 1.1 x 5 + 3 = 8.5; otherwise it is 5
  // behind. It is 2 above in both views.
  const vec3 expected = c.looks_back ? a.position() + a.forward() * (1.1f * 5 + 3) + a.up() * 2.0f
                                     : a.position() - a.forward() * 5.0f + a.up() * 2.0f;
  EXPECT_NEAR(distance(cam->object().position(), expected), 0, 1e-3f);
  EXPECT_EQ(cam->cam_pos, cam->object().position());
  const float angle = angle_between(cam->object().forward(), a.forward());
  if (c.looks_back)
    EXPECT_GT(angle, 170);
  else
    EXPECT_LT(angle, 10);
  EXPECT_NEAR(cam->object().right().y, 0, 1e-4f) << "the view never rolls";
}

INSTANTIATE_TEST_SUITE_P(views, cam_sys_view,
                         ::testing::Values(view_case{"chase", false, false, false, false},
                                           view_case{"o_held", false, true, false, true},
                                           view_case{"viewback_set", false, false, true, true},
                                           view_case{"o_held_in_sniper_mode", true, true, false,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(cam_sys_test, leaving_sniper_mode_with_o_held_swings_to_the_view_back_at_once) {
  fly("player_5");
  press_key("k");
  w.input.key_down("o");
  frames(1);
  scene_object& a = *cam->player;
  // The point compared leaves out the height of 2, so a correct chase view is about 2 away and
  // passes below 3. The view from the front would be more than 13 away.
  EXPECT_LT(distance(cam->object().position(), a.position() - a.forward() * 5.0f), 3);
  press_key("k");
  EXPECT_FALSE(cam->sniper_mode);
  // Two frames after the key press the camera is already at its new place, with no room for a
  // gradual swing.
  EXPECT_NEAR(distance(cam->object().position(), a.position() + a.forward() * 8.5f + a.up() * 2.0f),
              0, 1e-3f);
}

// --- findplayer ---

class cam_sys_findplayer : public cam_sys_test {
 protected:
  aircraft plane(bool computer, float radius = 1) {
    aircraft_options o;
    o.computer = computer;
    // Each aircraft is placed 50 further along x than the one before, so they do not start inside
    // one another.
    o.position = vec3(static_cast<float>(count_++) * 50, 100, 0);
    aircraft a = build_aircraft(w, o);
    // The radius is set before the search runs, because the search derives the chase distance from
    // it.
    a.hull->radius = radius;
    return a;
  }
  // Starts the search as a routine that waits time_in seconds first. Even with 0 a test must run a
  // frame before it reads the result.
  void find(float time_in) { cam->start_routine(cam->findplayer(time_in)); }

  int count_ = 0;
};

TEST_F(cam_sys_findplayer, prefers_the_human_flown_aircraft_wherever_it_is_listed) {
  aircraft first = plane(true);
  plane(true);
  aircraft human = plane(false);
  plane(true);
  frames(1);
  cam->player = first.root;  // computer-flown: look again
  cam->ai_sys = first.ai;
  find(0);
  frames(1);
  EXPECT_EQ(cam->player.get(), human.root);
  EXPECT_EQ(cam->plane_sys.get(), human.flight);
  EXPECT_EQ(cam->ai_sys.get(), human.ai);
  // The list holds the computer-flown aircraft too, not just the ones that could be preferred.
  EXPECT_EQ(cam->all_player.size(), 4u);
}

TEST_F(cam_sys_findplayer, keeps_a_human_flown_aircraft_and_picks_at_random_without_one) {
  aircraft first = plane(false);
  aircraft followed = plane(false);
  frames(1);
  cam->player = followed.root;
  find(0);
  frames(1);
  EXPECT_EQ(cam->player.get(), followed.root) << "kept, though another human-flown one is first";

  // With the AI on in both, no human-flown aircraft is left and the choice is a random draw. The
  // test accepts either one and checks that the camera's AI reference belongs to the aircraft
  // chosen.
  first.ai->set_enabled(true);
  followed.ai->set_enabled(true);
  find(0);
  frames(1);
  ASSERT_TRUE(cam->player);
  EXPECT_TRUE(cam->player.get() == first.root || cam->player.get() == followed.root);
  EXPECT_EQ(cam->ai_sys.get(), cam->player->get_component<ai_sys>());
}

TEST_F(cam_sys_findplayer, waits_its_delay_and_finds_nothing_without_living_aircraft) {
  // The search starts before the aircraft exists. Finding it shows that the list is made after the
  // delay and not at the start.
  find(1);
  aircraft human = plane(false);
  step(0.9);
  EXPECT_FALSE(cam->player);
  step(0.2);
  EXPECT_EQ(cam->player.get(), human.root);

  w.destroy(human.root);
  scene_object* kept = w.create_object("kept");
  // A plain object that is no aircraft. A search that finds no living aircraft must leave it in
  // place, along with the distance of 2.3 from the earlier find.
  cam->player = kept;
  find(0);
  frames(2);
  EXPECT_EQ(cam->player.get(), kept);
  EXPECT_FLOAT_EQ(cam->cam_dis, 2.3f);
}

struct chase_case {
  // The cases fit a distance of 0.8 + 1.5 r² and a height of 0.2 + 0.8 r. For radius 2 that gives
  // 0.8 + 6 = 6.8 and 0.2 + 1.6 = 1.8.
  float radius, cam_dis, cam_height;
};

void PrintTo(const chase_case& c, std::ostream* os) { *os << "radius " << c.radius; }

class cam_sys_chase_size : public cam_sys_findplayer,
                           public ::testing::WithParamInterface<chase_case> {};

TEST_P(cam_sys_chase_size, distance_grows_with_the_square_of_the_sphere_radius) {
  plane(false, GetParam().radius);
  find(0);
  frames(1);
  EXPECT_NEAR(cam->cam_dis, GetParam().cam_dis, 1e-5f);
  EXPECT_NEAR(cam->cam_height, GetParam().cam_height, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(radii, cam_sys_chase_size,
                         ::testing::Values(chase_case{1, 2.3f, 1.0f}, chase_case{2, 6.8f, 1.8f},
                                           chase_case{0.5f, 1.175f, 0.6f}));

TEST_F(cam_sys_findplayer, a_box_hull_keeps_the_distances) {
  aircraft a = plane(false);
  // A box has no radius to derive a distance from. The aircraft is still chosen, but the rig's 5
  // and 2 stay.
  a.hull->shape = collider::shape_kind::box;
  find(0);
  frames(1);
  EXPECT_EQ(cam->player.get(), a.root);
  EXPECT_FLOAT_EQ(cam->cam_dis, 5);
  EXPECT_FLOAT_EQ(cam->cam_height, 2);
}

TEST_F(cam_sys_test, findplayer_shows_the_buttons_of_the_weapons_fitted) {
  scene_object* a = w.instantiate(w.template_named("player_1"), vec3(0, 100, 0), quat(1, 0, 0, 0));
  a->get_component<ai_sys>()->set_enabled(false);
  // The aircraft is not handed over as in fly(), because it is the search that sets the buttons to
  // match the weapons.
  cam->start_routine(cam->findplayer(0));
  frames(1);
  EXPECT_FALSE(shown(cam->sniper_button));
  EXPECT_FALSE(shown(cam->shootgun_button));
  EXPECT_TRUE(shown(cam->viewback_button)) << "missiles only";
  EXPECT_TRUE(shown(cam->fire_button));
}

TEST_F(cam_sys_test, aircraft_find_the_main_cameras_controls) {
  aircraft a = build_aircraft(w);
  frames(1);
  // The test hands the aircraft no camera, so the reference must have been found by the end of the
  // first frame.
  EXPECT_EQ(a.health->cam_sys.get(), cam);
}

}  // namespace
}  // namespace af
