#pragma once
// The coins a battle pays on the score screen, and the progress a first win unlocks.
#include "platform/store/progress_store.h"

namespace af {

struct battle_outcome {
  bool win = false;
  int stage = 0;
  int mission = 0;   // global mission index
  int bosstype = 0;  // 0 none, 1 the mid-stage boss, 2 the last boss
  int enemy_killed = 0;
};

// Credits the reward; a first win (the mission not yet below the progress counter) raises the
// counter in the same transaction, so the unlock and its coins land together or not at all.
// The coins paid.
int pay_battle_reward(progress_store& store, const battle_outcome& outcome);

}  // namespace af
