// Free coins, the time-limited sale schedule and the charge rewards, on the device clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontend/mainbar_ui.h"
#include "progress/store_keys.h"
#include "platform/core/date_time.h"
#include "services/event_collect.h"
#include "services/event_con.h"
#include "services/free_coin_con.h"
#include "services/timelimited_sale_con.h"
#include "test_world.h"

namespace af {
namespace {

// Every clock time in these tests is an offset in seconds from this moment, and its stored form is
// "12/24/2026 12:00:00 PM".
constexpr local_date_time noon{2026, 12, 24, 12, 0, 0};

// A menu object with a clock the test moves; coins arrive through ui_com_iap as in the game.
struct coin_timers : ::testing::Test {
  // The clock lambda reads `now` at each call, so a later at() moves the time without installing
  // the clock again.
  coin_timers() {
    t.w.time.clock = [this] { return now; };
    menu = t.w.create_object("menu");
    menu->add_component<mainbar_ui>();
  }
  int money() const { return t.store->get_int(store_key::money); }
  // Moves only the device clock. Frames run on game time, so a test calls at() first and then
  // steps the world to let the components notice.
  void at(std::int64_t seconds_from_noon) { now = add_seconds(noon, seconds_from_noon); }

  test_world t;
  local_date_time now = noon;
  scene_object* menu = nullptr;
};

// Two claims pay 2 * 80 = 160 and raise next_multi to 2. The second half restarts on the same
// stored values and looks at the count on either side of the limit.
TEST_F(coin_timers, free_coins_pay_80_a_claim_and_the_count_restarts_after_5400_seconds) {
  auto* free = menu->add_component<free_coin_con>();
  t.frames(1);
  EXPECT_EQ(t.store->get_string(store_key::free_time), "12/24/2026 12:00:00 PM");
  free->ui_free_coin(0);
  free->ui_free_coin(0);
  EXPECT_EQ(money(), 160);
  EXPECT_EQ(t.store->get_int(store_key::next_multi), 2);

  struct restart {
    std::int64_t after;
    int count;
  };
  // The limit is exclusive: at 5400 seconds the count of 2 is still kept, and at 5401 it is back
  // to 0.
  for (restart r : {restart{5400, 2}, restart{5401, 0}}) {
    at(r.after);
    test_world fresh;  // a new run on the same stored values
    fresh.w.time.clock = [this] { return now; };
    // The copy has to be finished before the component is added and the first frame runs, because
    // the start is what compares the stored time with the clock.
    for (const auto& e : t.store->list())
      if (e.type == progress_store::entry::kind::text)
        fresh.store->set_string(e.key, e.text_value);
      else
        fresh.store->set_int(e.key, e.int_value);
    fresh.w.create_object("menu")->add_component<free_coin_con>();
    fresh.frames(1);
    EXPECT_EQ(fresh.store->get_int(store_key::next_multi), r.count) << r.after << " s later";
  }
}

// The bad text must neither reset the count of 3 nor pay coins; the log line is the only effect
// checked.
TEST_F(coin_timers, a_claim_time_that_does_not_parse_is_logged_and_the_count_stays) {
  t.store->set_string(store_key::set_multi_time, "yesterday-ish");
  t.store->set_int(store_key::next_multi, 3);
  menu->add_component<free_coin_con>();
  t.frames(1);
  EXPECT_EQ(t.store->get_int(store_key::next_multi), 3);
  EXPECT_TRUE(t.w.log.contains("setmultitime 'yesterday-ish' is not a date-time"));
  EXPECT_EQ(money(), 0);
}

// --- the sale schedule ---------------------------------------------------------------------

struct phase_case {
  const char* name;
  // Start time minus current time in seconds: negative once the sale has begun, positive while it
  // lies ahead.
  std::int64_t t;
  timelimited_sale_con::phase phase;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes.
void PrintTo(const phase_case& c, std::ostream* os) { *os << c.name; }

struct sale_phases : ::testing::TestWithParam<phase_case> {};

constexpr std::int64_t hour = 3600;
using phase = timelimited_sale_con::phase;

// A sale runs for less than 48 hours after its start, rests from 48 up to and including 72, and is
// expired beyond that. Ahead of the start it is announced for up to and including 24 hours, and a
// start further off also counts as expired.
TEST_P(sale_phases, change_at_the_boundaries) {
  EXPECT_EQ(timelimited_sale_con::phase_of(GetParam().t, hour), GetParam().phase);
}

INSTANTIATE_TEST_SUITE_P(
    sale, sale_phases,
    ::testing::Values(phase_case{"just_begun", 0, phase::running},
                      phase_case{"one_second_before_48_h", -(48 * hour - 1), phase::running},
                      phase_case{"exactly_48_h", -48 * hour, phase::resting},
                      phase_case{"exactly_72_h", -72 * hour, phase::resting},
                      phase_case{"one_second_after_72_h", -72 * hour - 1, phase::expired},
                      phase_case{"one_second_ahead", 1, phase::announced},
                      phase_case{"exactly_24_h_ahead", 24 * hour, phase::announced},
                      phase_case{"more_than_24_h_ahead", 24 * hour + 1, phase::expired}),
    [](const auto& info) { return std::string(info.param.name); });

struct sale_schedule : coin_timers {
  // Stores the start time before adding the component, so its first frame finds a schedule already
  // there. A negative argument puts the start in the future.
  timelimited_sale_con& start_sale(std::int64_t began_seconds_ago) {
    t.store->set_string(store_key::start_time,
                        date_time_text(add_seconds(noon, -began_seconds_ago)));
    auto* sale = menu->add_component<timelimited_sale_con>();
    t.frames(1);
    return *sale;
  }
  // One flag for each pack, where 1 means bought. Scheduling the next sale sets them back to 0.
  void set_flags(int a, int b, int c) {
    t.store->set_int(store_key::ac_time_499, a);
    t.store->set_int(store_key::ac_time_999, b);
    t.store->set_int(store_key::ac_time_1999, c);
  }
  std::string start() const { return t.store->get_string(store_key::start_time); }
};

TEST_F(sale_schedule, the_first_start_begins_a_sale_with_48_hours_left) {
  menu->add_component<timelimited_sale_con>();
  t.step(0.1);
  auto* sale = menu->get_component<timelimited_sale_con>();
  EXPECT_EQ(start(), "12/24/2026 12:00:00 PM");
  EXPECT_EQ(sale->hour_c, 48);
  // 3661 seconds are 1 h 1 min 1 s, so 48:00:00 left becomes 46:58:59.
  at(3661);
  t.step(1);
  EXPECT_EQ(sale->hour_c, 46);
  EXPECT_EQ(sale->minute_c, 58);
  EXPECT_EQ(sale->sec_c, 59);
}

// At exactly 72 hours the sale still rests and the stored start stays. One second later it is
// expired, and the new start is the current time plus 10: noon + 1 + 10 = noon + 11.
TEST_F(sale_schedule, one_second_past_the_rest_schedules_the_next_sale_10_seconds_ahead) {
  set_flags(1, 1, 0);
  timelimited_sale_con& sale = start_sale(72 * hour);
  t.step(0.1);
  EXPECT_EQ(start(), date_time_text(add_seconds(noon, -72 * hour))) << "still resting";
  at(1);
  t.step(1);
  EXPECT_EQ(start(), date_time_text(add_seconds(noon, 11)));
  EXPECT_EQ(sale.start_time, start());
  EXPECT_EQ(t.store->get_int(store_key::ac_time_499), 0);
}

// The sale is only one hour old, so the change comes from the flags alone. Two of three leave the
// start as it is; the third moves it to 24 hours from now.
TEST_F(sale_schedule, all_three_packs_bought_announce_the_next_sale_24_hours_ahead) {
  set_flags(1, 0, 1);
  start_sale(hour);
  t.step(0.1);
  EXPECT_EQ(start(), date_time_text(add_seconds(noon, -hour))) << "two of three: nothing";
  set_flags(1, 1, 1);
  t.step(1);
  EXPECT_EQ(start(), date_time_text(add_seconds(noon, 24 * hour)));
  EXPECT_EQ(t.store->get_int(store_key::ac_time_999), 0);
}

TEST_F(sale_schedule, a_start_too_far_ahead_restarts_the_cycle) {
  // The double negative gives a start 24 h + 1 s ahead, one second past the announced range, so it
  // is handled like an expired sale and set to noon + 10.
  start_sale(-(24 * hour + 1));
  t.step(0.1);
  EXPECT_EQ(start(), date_time_text(add_seconds(noon, 10)));
}

TEST_F(sale_schedule, a_start_that_does_not_parse_is_tried_again_each_second_and_kept) {
  t.store->set_string(store_key::start_time, "13/45/2026 9:99:00 XM");
  menu->add_component<timelimited_sale_con>();
  // Long enough for more than one of the one-second checks, so a retry that overwrote the text
  // would show up.
  t.step(2.1);
  EXPECT_EQ(start(), "13/45/2026 9:99:00 XM");
  EXPECT_TRUE(t.w.log.contains("start_time '13/45/2026 9:99:00 XM' is not a date-time"));
}

// --- charge rewards ------------------------------------------------------------------------

TEST_F(coin_timers, collecting_a_tier_marks_it_and_pays_its_amount_each_time) {
  auto* rewards = menu->add_component<event_con>();
  // The order of the pushes gives the index, so tier 2 is the one that pays 12000.
  for (int amount : {600, 3000, 12000}) {
    scene_object* tier = t.w.create_object("tier", menu);
    tier->add_component<event_collect>()->reward_amount = amount;
    rewards->event_collect.push_back(tier);
  }
  t.frames(1);
  rewards->event_get_reward(2);
  EXPECT_EQ(t.store->get_int("event_reward2"), 1);
  EXPECT_EQ(money(), 12000);
  // The mark left by the first collection does not block a second one: 12000 + 12000 = 24000.
  rewards->event_get_reward(2);
  EXPECT_EQ(money(), 24000);
  // With three tiers the valid indices are 0 to 2, so 3 and -1 test both ends; neither may change
  // the money.
  rewards->event_get_reward(3);
  rewards->event_get_reward(-1);
  EXPECT_EQ(money(), 24000) << "no such tier";
  EXPECT_TRUE(t.w.log.contains("event_con: no charge-reward tier 3"));
}

}  // namespace
}  // namespace af
