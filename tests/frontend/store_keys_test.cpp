/*
 * Checks how the store's keys are composed and which type each key is given. Composed keys are fed
 * back into type_of_key, so the two directions must agree on one spelling. A table of near misses
 * then pins down what counts as no key at all.
 */
#include "frontend/store_keys.h"

#include <gtest/gtest.h>

#include <set>

namespace af {
namespace {

TEST(store_keys, composes_upgrade_and_event_reward_keys) {
  EXPECT_EQ(upgrade_key(0, "mg"), "lv0mg");
  EXPECT_EQ(upgrade_key(3, "armor"), "lv3armor");
  EXPECT_EQ(upgrade_key(10, "mg"), "lv10mg");
  EXPECT_EQ(upgrade_key(12, "energy"), "lv12energy");
  EXPECT_EQ(event_reward_key(0), "event_reward0");
  EXPECT_EQ(event_reward_key(17), "event_reward17");
}

TEST(store_keys, upgrade_keys_are_distinct_and_typed_as_integers) {
  std::set<std::string> seen;
  // Runs through one, two and three digits in the plane number, so a clash between number and
  // suffix would show. The insertion reports false when a key was already seen.
  for (int plane = 0; plane < 120; ++plane)
    for (auto suffix : store_key::upgrade_suffixes) {
      const std::string key = upgrade_key(plane, suffix);
      EXPECT_TRUE(seen.insert(key).second) << key;
      EXPECT_EQ(type_of_key(key), key_type::integer) << key;
    }
}

TEST(store_keys, types_fixed_and_composed_keys) {
  // Each number has one accepted spelling: a sign or a leading zero makes the key unknown, as does
  // anything after the suffix. The number must also fit a 32-bit int, so 2147483647 is the last
  // one accepted and 2147483648 is refused. Letter case counts, as "Money" and "videomoney" show.
  const struct {
    const char* key;
    key_type type;
  } cases[] = {
      {"money", key_type::integer},
      {"mission", key_type::integer},
      {"plane_id", key_type::integer},
      {"rating", key_type::integer},
      {"help", key_type::integer},
      {"VideoMoney", key_type::integer},
      {"nextmulti", key_type::integer},
      {"iap_count", key_type::integer},
      {"ac_time_499", key_type::integer},
      {"ac_time_999", key_type::integer},
      {"ac_time_1999", key_type::integer},
      {"lv0missile", key_type::integer},
      {"lv2147483647sn", key_type::integer},
      {"event_reward0", key_type::integer},
      {"event_reward12", key_type::integer},
      {"game_start_time", key_type::text},
      {"freetime", key_type::text},
      {"setmultitime", key_type::text},
      {"start_time", key_type::text},
      {"VersionNum", key_type::text},
      {"", key_type::unknown},
      {"Money", key_type::unknown},
      {"videomoney", key_type::unknown},
      {"lv", key_type::unknown},
      {"lvmg", key_type::unknown},
      {"lv1", key_type::unknown},
      {"lv01mg", key_type::unknown},
      {"lv-1mg", key_type::unknown},
      {"lv+1mg", key_type::unknown},
      {"lv1MG", key_type::unknown},
      {"lv1mgx", key_type::unknown},
      {"lv1 mg", key_type::unknown},
      {"lv2147483648mg", key_type::unknown},
      {"event_reward", key_type::unknown},
      {"event_reward01", key_type::unknown},
      {"event_reward-1", key_type::unknown},
      {"event_reward1x", key_type::unknown},
      {"event_rewardmg", key_type::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(type_of_key(c.key), c.type) << '"' << c.key << '"';
}

}  // namespace
}  // namespace af
