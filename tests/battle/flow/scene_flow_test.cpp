#include <gtest/gtest.h>

#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "test_world.h"

namespace af {
namespace {

struct scene_flow : ::testing::Test {
  void SetUp() override { loading::reset_launch_parameters(); }
  void TearDown() override { loading::reset_launch_parameters(); }

  // Game time at which `scene` is entered, stepping from the current scene.
  double run_until(const std::string& scene, double limit = 200) {
    while (t.w.scene_name() != scene && t.w.time.precise_time() < limit) t.w.step(0.02f);
    return t.w.time.precise_time();
  }
  test_world t;
};

TEST_F(scene_flow, first_run_shows_the_tutorial_then_the_menu_through_loading) {
  t.w.load_scene_now("logo");
  double help_at = run_until("help");
  EXPECT_NEAR(help_at, 2.0, 0.021);
  EXPECT_EQ(t.store->get_int(store_key::help), 0);
  t.w.step(0.02f);  // the tutorial's routine starts with the scene's first frame
  EXPECT_EQ(t.store->get_int(store_key::help), 1);

  // Panels one at a time, in order.
  t.step(2.5);
  EXPECT_NE(t.w.find("help0"), nullptr);
  EXPECT_EQ(t.w.find("help1"), nullptr);
  t.step(5);
  EXPECT_EQ(t.w.find("help0"), nullptr);
  EXPECT_NE(t.w.find("help1"), nullptr);

  double loading_at = run_until("loading");
  EXPECT_NEAR(loading_at - help_at, 52.0, 0.05);
  EXPECT_EQ(loading::levelname, "mainbar");
  double menu_at = run_until("mainbar");
  EXPECT_NEAR(menu_at - loading_at, 2.0, 0.05);
}

TEST_F(scene_flow, later_runs_go_from_the_splash_straight_to_the_menu) {
  t.store->set_int(store_key::help, 1);
  t.w.load_scene_now("logo");
  EXPECT_NEAR(run_until("mainbar"), 2.0, 0.021);
}

TEST_F(scene_flow, loading_restores_the_listener_volume_and_loads_the_target) {
  t.w.audio.listener_volume = 0.2f;
  loading::go_to(t.w, "test");
  t.w.step(0.02f);
  EXPECT_EQ(t.w.scene_name(), "loading");
  t.w.step(0.02f);
  EXPECT_FLOAT_EQ(t.w.audio.listener_volume, 1.0f);
  EXPECT_NEAR(run_until("test"), 2.04, 0.021);
}

}  // namespace
}  // namespace af
