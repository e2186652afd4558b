#include "battle/flow/loading.h"

#include "platform/audio/audio_service.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace af {

void loading::reset_launch_parameters() {
  acefight = false;
  levelname.clear();
  plane_id = 0;
  gamestart = false;
  select_mission = 0;
  bosstype = 0;
  select_stage = 0;
}

void loading::go_to(af::world& w, const std::string& scene) {
  levelname = scene;
  w.load_scene("loading");
}

// The hand-over shows for seconds: the store's checkpoint pause goes unseen here, and no write
// in the battle or the menu waits for one.
void loading::start() {
  if (world().store) world().store->checkpoint();
  start_routine(hand_over());
}

routine loading::hand_over() {
  // The battle lowers the listener volume; every other scene plays at full volume.
  world().audio.listener_volume = 1.0f;
  co_await wait_seconds(hand_over_seconds);
  world().load_scene(levelname);
}

}  // namespace af
