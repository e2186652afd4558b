#pragma once
// Every key of the progress store, and how the composed keys are built.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/progress_store.h"

namespace af {

namespace store_key {

// Integer keys.
inline constexpr std::string_view money = "money";
inline constexpr std::string_view mission = "mission";
inline constexpr std::string_view plane_id = "plane_id";
inline constexpr std::string_view rating = "rating";
inline constexpr std::string_view help = "help";
inline constexpr std::string_view video_money = "VideoMoney";
inline constexpr std::string_view next_multi = "nextmulti";
inline constexpr std::string_view iap_count = "iap_count";
inline constexpr std::string_view ac_time_499 = "ac_time_499";
inline constexpr std::string_view ac_time_999 = "ac_time_999";
inline constexpr std::string_view ac_time_1999 = "ac_time_1999";

// Text keys; the times are in the date-time text form.
inline constexpr std::string_view game_start_time = "game_start_time";
inline constexpr std::string_view free_time = "freetime";
inline constexpr std::string_view set_multi_time = "setmultitime";
inline constexpr std::string_view start_time = "start_time";
inline constexpr std::string_view version_num = "VersionNum";
// "zh" or "en", as the menu last switched it.
inline constexpr std::string_view language = "language";

// Upgrade stats in the order of the hangar's upgrade buttons. Each begins with a letter, so no two
// (plane, stat) pairs compose the same key.
inline constexpr std::array<std::string_view, 7> upgrade_suffixes = {
    "mg", "sg", "sn", "armor", "speed", "energy", "missile"};

}  // namespace store_key

// The hangar sells no level beyond this one.
inline constexpr int max_upgrade_level = 8;
// Six stages of twelve missions: a counter of 72 means every mission is won.
inline constexpr int mission_limit = 72;

// "lv" + plane (plane >= 0) + suffix, e.g. lv10mg.
std::string upgrade_key(int plane, std::string_view suffix);

// "event_reward" + tier, e.g. event_reward0.
std::string event_reward_key(int tier);

enum class key_type { integer, text, unknown };

// The type a key of the game holds, for fixed and composed keys alike.
key_type type_of_key(std::string_view key);

// The range in which the game gives an integer key meaning (balance and counters not below 0,
// upgrade levels up to the last one, the progress counter up to every mission won); none for
// keys without one and for text keys. Reads of the game clamp into it.
std::optional<progress_store::int_range> range_of_key(std::string_view key);

}  // namespace af
