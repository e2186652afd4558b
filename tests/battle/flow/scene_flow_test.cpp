#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "battle/flow/loading.h"
#include "full_disk.h"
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

int child_failure(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// In a child, so that the file size limit ends with it: a reward refused by a full disk in the
// battle is saved by the next scene load once there is room again.
int save_at_the_next_scene_load(const std::filesystem::path& file) {
  test_world t;
  const auto store = progress_store::open(file, t.w.log);
  t.w.store = store.get();
  store->set_int(store_key::help, 1);
  const rlimit room = fill_the_disk(file);
  store->set_int(store_key::money, 650);
  if (!store->has_unsaved()) return child_failure("the write was not refused");
  setrlimit(RLIMIT_FSIZE, &room);
  loading::go_to(t.w, "mainbar");
  t.frames(2);
  if (t.w.scene_name() != "loading") return child_failure("no scene load");
  if (store->has_unsaved()) return child_failure("the scene load saved nothing");
  log_service log;
  if (progress_store::open(file, log)->get_int(store_key::money) != 650)
    return child_failure("the coins are not in the file");
  return 0;
}

TEST_F(scene_flow, a_scene_load_saves_what_a_full_disk_refused_once_there_is_room) {
  std::string pattern = (std::filesystem::temp_directory_path() / "airfight-flow-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  EXPECT_EXIT(std::_Exit(save_at_the_next_scene_load(dir / progress_store::file_name)),
              testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af
