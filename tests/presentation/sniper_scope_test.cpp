/*
 * Flies the real battle scene and checks that the sniper sight follows the camera's sniper mode,
 * whether a key, a button or a shot changes it. The fixture chooses the aircraft, loads the scene
 * and lets it settle before any input is sent. Input then goes through the world's input state and
 * takes effect as frames run, so the helpers step frames after each change.
 */
#include "presentation/sniper_scope.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/aircraft/aircraft_fixture.h"
#include "battle/aircraft/sniper_sys.h"
#include "battle/flow/loading.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "presentation/cam_sys.h"
#include "test_world.h"

namespace af {
namespace {

// The battle scene as shipped, flown with aircraft 2 (it carries the sniper cannon).
struct sniper_scope_battle : ::testing::Test {
  // The aircraft is chosen before the scene loads, and the screen size is set before any touch
  // position is used.
  void SetUp() override {
    loading::reset_launch_parameters();
    loading::plane_id = 2;
    add_physics(t.w);
    t.w.add_system(std::make_unique<ui_input>());
    t.w.input.set_screen_size(1280, 720);
    t.w.load_scene_now("test");
    t.step(6);  // the cannon loaded and the aircraft settled
    scope = t.w.find_component<sniper_scope>();
    cam = t.w.find_component<cam_sys>();
  }
  // The launch parameters are static, so aircraft 2 would otherwise carry over into later tests.
  void TearDown() override { loading::reset_launch_parameters(); }

  void press_key(const char* key) {
    t.w.input.key_down(key);
    t.frames(1);
    // The frame after the release lets the next press_key count as a new press, which toggling
    // sniper mode twice relies on.
    t.w.input.key_up(key);
    t.frames(1);
  }
  void tap(const object_ref& button) {
    t.w.input.touch_begin(0, button->get_component<ui_image>()->centre());
    t.frames(1);
    t.w.input.touch_end(0);
    t.frames(1);
  }
  bool sight_shown() const { return scope->scope->active_in_hierarchy(); }
  float near_clip() const { return cam->object().get_component<camera>()->near_clip; }

  test_world t;
  sniper_scope* scope = nullptr;
  cam_sys* cam = nullptr;
};

TEST_F(sniper_scope_battle, the_sight_is_up_exactly_while_in_sniper_mode) {
  ASSERT_NE(scope, nullptr);
  ASSERT_NE(cam, nullptr);
  // Read before sniper mode changes it, so the last check can prove that the camera's own value is
  // restored.
  const float own_near_clip = near_clip();
  EXPECT_FALSE(sight_shown());

  press_key("k");
  ASSERT_TRUE(cam->sniper_mode);
  EXPECT_TRUE(sight_shown());
  EXPECT_FLOAT_EQ(near_clip(), scope->sight_near_clip);

  press_key("k");
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_FALSE(sight_shown());
  EXPECT_FLOAT_EQ(near_clip(), own_near_clip);
}

TEST_F(sniper_scope_battle, touches_and_clicks_pass_through_the_sight) {
  tap(cam->sniper_button);
  ASSERT_TRUE(cam->sniper_mode);
  ASSERT_TRUE(sight_shown());
  // The sight covers the screen but takes no clicks: the pause button still gets them, and
  // nothing is under the sight's middle.
  EXPECT_EQ(ui_input::topmost_image(t.w, {640, 360}), nullptr);
  EXPECT_EQ(ui_input::topmost_image(t.w, {50, 670}),
            t.w.find("/HUD/statebar/pause_button")->get_component<ui_image>());

  // Firing also leaves sniper mode. The running reload tells a real shot from a mere exit.
  tap(cam->sniper_fire_button);
  EXPECT_FALSE(cam->sniper_mode);
  EXPECT_GT(cam->plane_sys->sniper_sys->sniper_reload, 0) << "the shot went off";
  EXPECT_FALSE(sight_shown());
}

}  // namespace
}  // namespace af
