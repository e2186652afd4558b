// Progress a full disk refused, while the game runs on: saved by a retry once there is room, or
// reported at the end of the run with exit code 1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "full_disk.h"
#include "game_app.h"
#include "platform/core/log_service.h"
#include "progress/store_keys.h"

namespace af {
namespace {

namespace fs = std::filesystem;

int child_failure(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// The tutorial stays on screen for 52 s: no scene load comes to save anything meanwhile.
launch_options tutorial_run(const fs::path& data_dir) {
  launch_options o;
  o.headless = true;
  o.data_dir = data_dir.string();
  o.scene = "help";
  o.seconds = 30;
  return o;
}

// Children, so that the file size limit ends with them.
int retry_while_playing(const fs::path& data_dir) {
  game_app app(tutorial_run(data_dir));
  app.start();
  progress_store& store = *app.game_world().store;
  store.set_int(store_key::help, 1);
  const rlimit room = fill_the_disk(data_dir / progress_store::file_name);
  store.set_int(store_key::money, 650);
  for (int i = 0; i < 5; ++i) app.frame();
  if (!store.has_unsaved()) return child_failure("the write was not refused");
  setrlimit(RLIMIT_FSIZE, &room);
  const auto loads = app.game_world().scene_loads();
  while (store.has_unsaved() && app.game_world().time.precise_real_time() < 15) app.frame();
  if (store.has_unsaved()) return child_failure("no retry saved the coins within 15 s");
  if (app.game_world().scene_loads() != loads) return child_failure("a scene load saved them");
  log_service log;
  if (progress_store::open(data_dir / progress_store::file_name, log)->get_int(store_key::money) !=
      650)
    return child_failure("the coins are not in the file");
  return 0;
}

int lost_at_the_end(const fs::path& data_dir) {
  game_app app(tutorial_run(data_dir));
  app.start();
  app.game_world().store->set_int(store_key::help, 1);
  fill_the_disk(data_dir / progress_store::file_name);
  app.game_world().store->set_int(store_key::money, 650);
  while (app.frame()) {
  }
  return app.finish() == 1 ? 0 : child_failure("the run did not end with exit code 1");
}

struct unsaved_progress : ::testing::Test {
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "airfight-unsaved-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(unsaved_progress, a_retry_during_play_saves_it_once_the_disk_has_room) {
  EXPECT_EXIT(std::_Exit(retry_while_playing(dir)), testing::ExitedWithCode(0), "");
}

TEST_F(unsaved_progress, still_unsaved_at_the_end_the_run_says_so_and_exits_1) {
  EXPECT_EXIT(std::_Exit(lost_at_the_end(dir)), testing::ExitedWithCode(0), "progress not saved");
}

}  // namespace
}  // namespace af
