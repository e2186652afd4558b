/*
 * Pays free coins on each press and keeps a claim count with its times in the progress store.
 * start fills in missing times first, so that a new store has a time to parse, and then clears the
 * count if the last claim is too old.
 */
#include "services/free_coin_con.h"

#include "progress/store_keys.h"
#include "platform/core/date_time.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace af {

void free_coin_con::start() {
  progress_store& store = *world().store;
  const std::string now = date_time_text(world().time.now());
  if (store.get_string(store_key::free_time).empty()) store.set_string(store_key::free_time, now);
  if (store.get_string(store_key::set_multi_time).empty())
    store.set_string(store_key::set_multi_time, now);
  const std::string last = store.get_string(store_key::set_multi_time);
  const auto advanced = parse_date_time(last);
  if (!advanced) {
    world().log.warning("free_coin_con: setmultitime '" + text_excerpt(last) +
                        "' is not a date-time; the claim count stays");
    return;
  }
  // Exactly 5400 seconds still keeps the count. The stored time is not renewed here; the next
  // claim does that.
  if (seconds_between(*advanced, world().time.now()) > pause_seconds)
    store.set_int(store_key::next_multi, 0);
}

void free_coin_con::ui_free_coin(int) {
  progress_store& store = *world().store;
  store.set_string(store_key::free_time, date_time_text(world().time.now()));
  world().send_message(object(), "ui_com_iap", message_arg{coins_per_claim});
  // Saturating, so a count at the largest int stays there instead of overflowing.
  store.set_int(store_key::next_multi, saturating_add(store.get_int(store_key::next_multi), 1));
  store.set_string(store_key::set_multi_time, date_time_text(world().time.now()));
}

}  // namespace af
