#include "battle/flow/battle_reward.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log_service.h"
#include "progress/coin_balance.h"
#include "progress/store_keys.h"

namespace af {
namespace {

namespace fs = std::filesystem;

constexpr int first_win_least = 650;  // a first win pays at least this, a replay of stage 0 less
constexpr int purchase_price = 500;

// What one process did to the store, as the game's code reported it.
struct tally {
  std::int64_t paid = 0;
  std::int64_t spent = 0;
  std::int64_t first_wins = 0;
  std::int64_t purchases = 0;
};

// The score screen's reward for winning the mission the store shows as next, a defeat, or a
// hangar purchase, in turn.
tally play_rounds(const fs::path& file, int rounds) {
  log_service log;
  std::string reason;
  const auto store = progress_store::open_file(file, log, reason);
  tally t;
  if (!store) return t;
  store->set_range_rule(&range_of_key);
  const std::string bought = "bought_" + std::to_string(getpid());
  for (int round = 0; round < rounds; ++round) {
    if (round % 20 == 0) {
      const int next = store->get_int(store_key::mission);
      const int paid = pay_battle_reward(*store, {true, 0, next, 0, 0});
      t.paid += paid;
      t.first_wins += paid >= first_win_least;
    } else if (round % 2 == 0) {
      t.paid += pay_battle_reward(*store, {false, 0, 0, 0, round % 7});
    } else if (buy_with_money(*store, purchase_price, bought, static_cast<int>(t.purchases + 1))) {
      t.spent += purchase_price;
      ++t.purchases;
    }
  }
  return t;
}

// Two sorties and two hangars on one store at once: every reward and every charge lands, none
// twice, and each first win unlocks exactly one mission.
TEST(battle_reward, two_processes_on_one_store_lose_no_coin_and_spend_none_twice) {
  constexpr int processes = 2;
  constexpr int rounds = 600;
  std::string pattern = (fs::temp_directory_path() / "airfight-coins-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path file = dir / progress_store::file_name;
  {
    log_service log;
    progress_store::open(file, log)->set_int(store_key::money, 0);
  }
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < processes; ++i) {
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      char go = 0;
      if (read(start[0], &go, 1) < 0) std::_Exit(1);
      const tally t = play_rounds(file, rounds);
      const bool sent = write(result[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t);
      std::_Exit(sent ? 0 : 1);
    }
    close(result[1]);
    children.emplace_back(child, result[0]);
  }
  close(start[0]);
  close(start[1]);  // both children start now
  tally sum;
  std::int64_t purchases_seen = 0;
  log_service log;
  const auto store = progress_store::open(file, log);
  for (const auto& [child, result] : children) {
    tally t;
    ASSERT_EQ(read(result, &t, sizeof t), static_cast<ssize_t>(sizeof t));
    close(result);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    sum.paid += t.paid;
    sum.spent += t.spent;
    sum.first_wins += t.first_wins;
    EXPECT_EQ(store->get_int("bought_" + std::to_string(child)), t.purchases)
        << "a purchase of process " << child << " was lost";
    purchases_seen += t.purchases;
  }
  EXPECT_GT(purchases_seen, 0);
  EXPECT_EQ(store->get_int(store_key::money), sum.paid - sum.spent)
      << "paid " << sum.paid << ", spent " << sum.spent;
  EXPECT_EQ(store->get_int(store_key::mission), sum.first_wins);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace af
