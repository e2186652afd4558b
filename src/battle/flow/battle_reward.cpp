/*
 * Works out a battle's coins from its outcome and credits them together with any progress made. A
 * defeat pays per kill, while a win pays by replay, boss or mission.
 */
#include "battle/flow/battle_reward.h"

#include <cstdint>

#include "progress/coin_balance.h"
#include "progress/store_keys.h"
#include "platform/core/math.h"

namespace af {

namespace {
constexpr int replay_per_stage = 100;
constexpr int replay_base = 50;
constexpr int boss2_per_stage = 5000;
constexpr int boss1_per_stage = 3000;
constexpr int first_win_per_mission = 50;
constexpr int first_win_base = 600;
constexpr int defeat_per_kill = 9;

// A first win raises the counter first; its coins grow with the raised counter.
int win_reward(progress_store& store, const battle_outcome& o) {
  // Widened to 64 bits so the products below cannot overflow before saturated narrows them to int.
  const std::int64_t stage = o.stage;
  const int progress = store.get_int(store_key::mission);
  // Replaying a mission on stage 3 pays 100 * 3 + 50 = 350 and leaves the counter alone.
  if (o.mission < progress) return saturated(replay_per_stage * stage + replay_base);
  // Without a boss, a counter going from 4 to 5 pays 50 * 5 + 600 = 850.
  const int raised = saturating_add(progress, 1);
  store.set_int(store_key::mission, raised);
  if (o.bosstype == 2) return saturated(boss2_per_stage * (stage + 1));
  if (o.bosstype == 1) return saturated(boss1_per_stage * (stage + 1));
  return saturated(std::int64_t{first_win_per_mission} * raised + first_win_base);
}
}  // namespace

int pay_battle_reward(progress_store& store, const battle_outcome& outcome) {
  progress_store::transaction together(store);
  const int paid = outcome.win ? win_reward(store, outcome)
                               : saturated(std::int64_t{defeat_per_kill} * outcome.enemy_killed);
  credit_money(store, paid);
  together.commit();
  return paid;
}

}  // namespace af
