/*
 * Pins down how save keys are built, typed and limited. Composed keys for upgrades and event
 * rewards must be distinct, and must be recognised again when their type is looked up. The range
 * of a key is then applied by the store on reading, so a damaged or outdated value reaches the
 * game clamped and leaves a line in the log. Keys without a range pass their value through
 * unchanged.
 */
#include "progress/store_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "platform/core/log_service.h"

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
  for (int plane = 0; plane < 120; ++plane)
    for (auto suffix : store_key::upgrade_suffixes) {
      const std::string key = upgrade_key(plane, suffix);
      // insert reports false for a key already in the set, so a clash between two planes or
      // suffixes fails and names the key.
      EXPECT_TRUE(seen.insert(key).second) << key;
      EXPECT_EQ(type_of_key(key), key_type::integer) << key;
    }
}

TEST(store_keys, types_fixed_and_composed_keys) {
  // Matching is exact and case-sensitive. A composed key needs a plain decimal index without sign
  // or leading zero, so lv1mg would pass but lv01mg and lv+1mg do not. The index must fit a 32-bit
  // int: 2147483647 is accepted and 2147483648 is not. An upgrade key also needs a known suffix
  // with nothing after it.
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

// What the game reads from a stored value, through the range of its key.
struct clamp_case {
  const char* name;
  std::string key;
  // The value is written as it stands and clamped on reading, so the two numbers differ exactly
  // where a clamp and a log line are expected.
  int stored;
  int read;
};
void PrintTo(const clamp_case& c, std::ostream* out) { *out << c.name; }

// Values on a limit, such as mission_limit, must come back unchanged and without a log line. The
// sale flag and the unknown key have no range, so even negative values survive.
const clamp_case clamp_cases[] = {
    {"negative_balance", "money", -5, 0},
    {"largest_balance", "money", INT_MAX, INT_MAX},
    {"progress_past_every_mission", "mission", INT_MAX, mission_limit},
    {"every_mission_won", "mission", mission_limit, mission_limit},
    {"negative_progress", "mission", INT_MIN, 0},
    {"upgrade_level_beyond_the_last", "lv0armor", INT_MAX, max_upgrade_level},
    {"last_upgrade_level", "lv3speed", max_upgrade_level, max_upgrade_level},
    {"negative_upgrade_level", "lv12mg", -1, 0},
    {"negative_plane", "plane_id", -3, 0},
    {"unknown_rating_state", "rating", 9, 2},
    {"tutorial_flag", "help", 5, 1},
    {"negative_video_count", "VideoMoney", INT_MIN, 0},
    {"collected_tier_flag", "event_reward3", 4, 1},
    {"sale_flag_holds_any_value", "ac_time_499", -7, -7},
    {"unknown_key", "score", INT_MIN, INT_MIN},
};

class stored_value_read : public testing::TestWithParam<clamp_case> {};

TEST_P(stored_value_read, clamps_into_the_range_of_its_key_logging_once) {
  const clamp_case& c = GetParam();
  log_service log;
  log.capture = true;
  const auto store = progress_store::open_in_memory(log);
  store->set_range_rule(&range_of_key);
  store->set_int(c.key, c.stored);
  EXPECT_EQ(store->get_int(c.key), c.read);
  // The second read must give the same result without adding another log line; the size check
  // below counts both reads together.
  EXPECT_EQ(store->get_int(c.key), c.read);
  const bool clamped = c.read != c.stored;
  EXPECT_EQ(log.captured.size(), clamped ? 1u : 0u);
  // The log line must name the key and the value as stored, not the clamped one: for money it
  // contains "money holds -5".
  EXPECT_EQ(log.contains(c.key + " holds " + std::to_string(c.stored)), clamped);
}

// GoogleTest allows only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(store_keys, stored_value_read, testing::ValuesIn(clamp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(store_keys, text_keys_have_no_range) {
  EXPECT_FALSE(range_of_key("game_start_time"));
  EXPECT_FALSE(range_of_key("VersionNum"));
}

}  // namespace
}  // namespace af
