/*
 * Builds the numbered save keys and classifies a given key by type and permitted range. Fixed keys
 * are looked up in tables; numbered ones are recognised by prefix, index and ending, because their
 * number is open. The composers and the recognisers share the prefixes, so both sides change
 * together. A key outside these rules is unknown and has no range.
 */
#include "progress/store_keys.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/core/char_conv.h"

namespace af {
namespace {

constexpr std::string_view upgrade_prefix = "lv";
constexpr std::string_view event_reward_prefix = "event_reward";

constexpr std::array integer_keys = {
    store_key::money,       store_key::mission,     store_key::plane_id,    store_key::rating,
    store_key::help,        store_key::video_money, store_key::next_multi,  store_key::iap_count,
    store_key::ac_time_499, store_key::ac_time_999, store_key::ac_time_1999};

constexpr std::array text_keys = {store_key::game_start_time, store_key::free_time,
                                  store_key::set_multi_time,  store_key::start_time,
                                  store_key::version_num,     store_key::language};

template <std::size_t n>
bool contains(const std::array<std::string_view, n>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// What follows an index written as the composers write it: an int in decimal, no sign, no leading
// zeros.
std::optional<std::string_view> after_index(std::string_view text) {
  // The digit test comes first because from_chars in the standard manner accepts a leading minus
  // sign.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  int index = 0;
  const auto [end, error] = af::from_chars(text.data(), text.data() + text.size(), index);
  const auto digits = static_cast<std::size_t>(end - text.data());
  // An index too large for int fails here. event_reward0 passes while event_reward07 does not, so
  // each index has one spelling.
  if (error != std::errc() || (text[0] == '0' && digits > 1)) return std::nullopt;
  return text.substr(digits);
}

bool is_upgrade_key(std::string_view key) {
  if (!key.starts_with(upgrade_prefix)) return false;
  const auto suffix = after_index(key.substr(upgrade_prefix.size()));
  // The rest must equal a listed suffix in full; a known suffix with more text after it does not
  // match.
  return suffix && contains(store_key::upgrade_suffixes, *suffix);
}

bool is_event_reward_key(std::string_view key) {
  if (!key.starts_with(event_reward_prefix)) return false;
  const auto rest = after_index(key.substr(event_reward_prefix.size()));
  // Nothing may follow the index: event_reward3 matches, event_reward3x does not.
  return rest && rest->empty();
}

using int_range = progress_store::int_range;
constexpr int_range not_negative = {0, INT_MAX};
constexpr int_range flag = {0, 1};
// 0 not answered, 1 reward pending, 2 settled.
constexpr int_range rating_states = {0, 2};

struct ranged_key {
  std::string_view key;
  int_range range;
};
// Integer keys missing here, such as the ac_time ones, have no range, and range_of_key returns
// nullopt for them.
constexpr std::array ranged_keys = {
    ranged_key{store_key::money, not_negative},
    ranged_key{store_key::mission, {0, mission_limit}},
    ranged_key{store_key::plane_id, not_negative},
    ranged_key{store_key::rating, rating_states},
    ranged_key{store_key::help, flag},
    ranged_key{store_key::video_money, not_negative},
    ranged_key{store_key::next_multi, not_negative},
    ranged_key{store_key::iap_count, not_negative},
};

}  // namespace

// A negative plane would put a minus sign into the key, which is_upgrade_key does not recognise.
std::string upgrade_key(int plane, std::string_view suffix) {
  return std::string(upgrade_prefix) + std::to_string(plane) + std::string(suffix);
}

std::string event_reward_key(int tier) {
  return std::string(event_reward_prefix) + std::to_string(tier);
}

key_type type_of_key(std::string_view key) {
  if (contains(integer_keys, key) || is_upgrade_key(key) || is_event_reward_key(key))
    return key_type::integer;
  if (contains(text_keys, key)) return key_type::text;
  return key_type::unknown;
}

std::optional<progress_store::int_range> range_of_key(std::string_view key) {
  for (const auto& k : ranged_keys)
    if (k.key == key) return k.range;
  if (is_upgrade_key(key)) return int_range{0, max_upgrade_level};
  if (is_event_reward_key(key)) return flag;
  return std::nullopt;
}

}  // namespace af
