/*
 * Keeps a repeating sale going from one stored text, the start time, which is read again from the
 * progress store on every tick. start() seeds that text and sets up the repeating call to
 * tl_refresh_time, which works out the countdown and then hands over to tl_refresh_enter_button,
 * where phase_of places the present moment in the cycle. When a cycle is over or its packs are all
 * bought, a new start is stored and the purchase flags are cleared with it.
 */
#include "services/timelimited_sale_con.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "progress/store_keys.h"
#include "platform/core/date_time.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "platform/ui/ui_label.h"

namespace af {

namespace {
constexpr float first_refresh_delay = 0.05f;
constexpr float refresh_interval = 1.0f;
constexpr int real_hour = 3600;
constexpr std::array pack_flags = {store_key::ac_time_499, store_key::ac_time_999,
                                   store_key::ac_time_1999};

using tc = timelimited_sale_con;
}  // namespace

void timelimited_sale_con::describe(describer<timelimited_sale_con>& d) {
  d.field("start_time", &tc::start_time)
      .field("hour_c", &tc::hour_c)
      .field("minute_c", &tc::minute_c)
      .field("sec_c", &tc::sec_c)
      .field("time_scale", &tc::time_scale)
      .field("time_uilabel", &tc::time_uilabel)
      .method("tl_refresh_time", &tc::tl_refresh_time)
      .method("tl_refresh_enter_button", &tc::tl_refresh_enter_button)
      .method("tl_reset_iap", &tc::tl_reset_iap);
}

// With s = 3600 a sale runs while t is above -172800, rests down to and including -259200, and is
// expired below that. A future start counts as announced up to and including 86400. That edge
// matters: a sold-out sale stores a start exactly that far ahead and must not read as expired
// straight away.
tc::phase timelimited_sale_con::phase_of(std::int64_t t, std::int64_t s) {
  if (t > 0) return t <= announce_hours * s ? phase::announced : phase::expired;
  if (t > -sale_hours * s) return phase::running;
  if (t >= -(sale_hours + rest_hours) * s) return phase::resting;
  return phase::expired;
}

void timelimited_sale_con::start() {
  if (time_scale <= 0) {
    world().log.warning("timelimited_sale_con: time_scale " + std::to_string(time_scale) +
                        " is not a number of seconds; using real hours");
    // A scale of zero would shrink the phases to nothing, and tl_refresh_enter_button would keep
    // storing new starts.
    time_scale = real_hour;
  }
  progress_store& store = *world().store;
  if (store.get_string(store_key::start_time).empty())
    store.set_string(store_key::start_time, date_time_text(world().time.now()));
  start_time = store.get_string(store_key::start_time);
  world().log.info(text_excerpt(start_time));
  invoke_repeating("tl_refresh_time", first_refresh_delay, refresh_interval);
}

void timelimited_sale_con::tl_refresh_time() {
  const std::string stored = world().store->get_string(store_key::start_time);
  const std::optional<local_date_time> begin = parse_date_time(stored);
  if (!begin) {
    if (stored != refused_start_time)
      world().log.warning("timelimited_sale_con: start_time '" + text_excerpt(stored) +
                          "' is not a date-time; waiting for one");
    refused_start_time = stored;
    return;
  }
  const local_date_time end = add_seconds(*begin, std::int64_t{sale_hours} * time_scale);
  const std::int64_t r = seconds_between(world().time.now(), end);
  // Before the start r also spans the wait, so an announced sale can show up to 72 hours at the
  // real scale. For r = 90061 the parts are 25, 1 and 1, shown as 25:01:01. At zero or below the
  // previous parts stay.
  if (r > 0) {
    constexpr std::int64_t hour = 3600;
    constexpr std::int64_t minute = 60;
    hour_c = static_cast<int>(std::min<std::int64_t>(r / hour, INT32_MAX));
    minute_c = static_cast<int>(r % hour / minute);
    sec_c = static_cast<int>(r % minute);
  }
  if (time_uilabel) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", hour_c, minute_c, sec_c);
    time_uilabel->text = text;
  }
  tl_refresh_enter_button();
}

void timelimited_sale_con::tl_refresh_enter_button() {
  progress_store& store = *world().store;
  const std::string stored = store.get_string(store_key::start_time);
  const std::optional<local_date_time> begin = parse_date_time(stored);
  if (!begin) return;
  const local_date_time now = world().time.now();
  switch (phase_of(seconds_between(now, *begin), time_scale)) {
    case phase::running:
      if (!tl_check_soldout()) return;
      store.set_string(store_key::start_time,
                       date_time_text(add_seconds(now, std::int64_t{announce_hours} * time_scale)));
      tl_reset_iap();
      return;
    case phase::resting:
    case phase::announced:
      return;
    case phase::expired:
      // Ten seconds ahead counts as announced even at a scale of 1, where that phase lasts 24
      // seconds, so the next tick waits instead of restarting again.
      store.set_string(store_key::start_time, date_time_text(add_seconds(now, restart_seconds)));
      start_time = store.get_string(store_key::start_time);
      tl_reset_iap();
      return;
  }
}

bool timelimited_sale_con::tl_check_soldout() const {
  const progress_store& store = *world().store;
  for (std::string_view flag : pack_flags)
    if (store.get_int(flag) == 0) return false;
  return true;
}

void timelimited_sale_con::tl_reset_iap() {
  progress_store& store = *world().store;
  // Left set, these flags would make tl_check_soldout end the next sale as soon as it began.
  for (std::string_view flag : pack_flags) store.set_int(flag, 0);
}

}  // namespace af
