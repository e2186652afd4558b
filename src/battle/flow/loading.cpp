#include "battle/flow/loading.h"

#include "platform/audio/audio_service.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace af {

void loading::reset_launch_parameters() {
  acefight = false;
  levelname.clear();
  plane_id = no_plane;
  gamestart = false;
  select_mission = 0;
  bosstype = 0;
  select_stage = 0;
}

int loading::boss_type_of(int mission_in_stage) {
  constexpr int first_boss_mission = 5;
  constexpr int last_boss_mission = 11;
  return mission_in_stage == first_boss_mission ? 1 : mission_in_stage == last_boss_mission ? 2 : 0;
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
