/*
 * Checks the text form of a local date and time and the arithmetic on it in whole seconds. Tables
 * of valid and invalid texts drive the parser, which must answer with an empty optional for
 * anything it does not accept. The interval table tests seconds_between and add_seconds against
 * the same rows in both directions, and a day-by-day walk then ties arithmetic, writing and
 * parsing together.
 */
#include "platform/core/date_time.h"

#include <gtest/gtest.h>

namespace af {
namespace {

// The time's fields run year, month, day, hour, minute, second, unlike the text, which puts the
// month first.
struct text_case {
  local_date_time time;
  const char* text;
};

// Both directions: every written text reads back as the same time.
const text_case text_cases[] = {
    {{2014, 5, 28, 1, 0, 0}, "5/28/2014 1:00:00 AM"},
    {{2020, 12, 1, 12, 5, 9}, "12/1/2020 12:05:09 PM"},
    {{2021, 1, 1, 0, 0, 0}, "1/1/2021 12:00:00 AM"},
    {{2021, 1, 1, 11, 59, 59}, "1/1/2021 11:59:59 AM"},
    {{2021, 1, 1, 13, 0, 0}, "1/1/2021 1:00:00 PM"},
    {{2021, 10, 31, 23, 59, 59}, "10/31/2021 11:59:59 PM"},
    {{2024, 2, 29, 9, 30, 0}, "2/29/2024 9:30:00 AM"},
    {{2000, 2, 29, 12, 0, 0}, "2/29/2000 12:00:00 PM"},
};

// The rows cover the turns of the 12-hour clock: hour 0 is written as 12 AM, 12 as 12 PM and 13 as
// 1 PM.
TEST(date_time, writes_and_reads_back_the_text_form) {
  for (const auto& c : text_cases) {
    EXPECT_EQ(date_time_text(c.time), c.text);
    EXPECT_EQ(parse_date_time(c.text), c.time) << c.text;
  }
}

// Reading is looser than writing, which gives no leading zeros here. Two digits are the limit, as
// "005/28/2014" is refused below.
TEST(date_time, tolerates_leading_zeros_on_month_day_and_hour) {
  EXPECT_EQ(parse_date_time("05/08/2014 01:02:03 PM"), (local_date_time{2014, 5, 8, 13, 2, 3}));
}

// The date must exist: 2/29/1900 fails because a century year is a leap year only when divisible
// by 400, as 2000 is.
TEST(date_time, rejects_any_other_text) {
  const char* invalid[] = {
      "",
      "garbage",
      "13/1/2014 1:00:00 AM",
      "0/1/2014 1:00:00 AM",
      "2/30/2014 1:00:00 AM",
      "4/31/2014 1:00:00 AM",
      "2/29/2023 1:00:00 AM",
      "2/29/1900 1:00:00 AM",
      "5/0/2014 1:00:00 AM",
      "5/28/0 1:00:00 AM",
      "5/28/2014 13:00:00 AM",
      "5/28/2014 0:00:00 AM",
      "5/28/2014 1:60:00 AM",
      "5/28/2014 1:00:60 AM",
      "5/28/2014 1:0:00 AM",
      "5/28/2014 1:00:0 AM",
      "005/28/2014 1:00:00 AM",
      "5/28/2014 1:00:00",
      "5/28/2014 1:00:00 am",
      "5/28/2014 1:00:00 AMX",
      "5/28/2014 1:00:00 AM ",
      " 5/28/2014 1:00:00 AM",
      "5/28/2014  1:00:00 AM",
      "5-28-2014 1:00:00 AM",
      "+5/28/2014 1:00:00 AM",
      "5/28/2014 1:00 AM",
      "5/28/2014",
  };
  for (const char* text : invalid) EXPECT_EQ(parse_date_time(text), std::nullopt) << text;
}

struct interval_case {
  local_date_time from;
  local_date_time to;
  std::int64_t seconds;
};

const interval_case interval_cases[] = {
    {{2014, 5, 28, 1, 0, 0}, {2014, 5, 28, 1, 0, 0}, 0},
    {{2014, 5, 28, 1, 0, 0}, {2014, 5, 28, 2, 30, 0}, 5400},
    {{2014, 1, 31, 23, 0, 0}, {2014, 2, 1, 1, 0, 0}, 7200},
    {{2023, 2, 28, 12, 0, 0}, {2023, 3, 1, 12, 0, 0}, 86400},
    {{2024, 2, 28, 12, 0, 0}, {2024, 3, 1, 12, 0, 0}, 2 * 86400},
    {{2024, 2, 29, 0, 0, 0}, {2025, 2, 28, 0, 0, 0}, 365 * 86400},
    {{2019, 12, 31, 23, 59, 59}, {2020, 1, 1, 0, 0, 0}, 1},
    // Known epoch offsets check the day count over centuries.
    {{1970, 1, 1, 0, 0, 0}, {2000, 1, 1, 0, 0, 0}, 946684800},
    {{1970, 1, 1, 0, 0, 0}, {2014, 5, 28, 1, 0, 0}, 1401238800},
    {{1969, 12, 31, 23, 59, 59}, {1970, 1, 1, 0, 0, 1}, 2},
};

// For example, noon on 28 February to noon on 1 March is 86400 seconds in 2023 but 172800 in 2024,
// with the 29th in between.
TEST(date_time, counts_and_adds_seconds_across_days_months_and_leap_days) {
  for (const auto& c : interval_cases) {
    const std::string label = date_time_text(c.from) + " -> " + date_time_text(c.to);
    EXPECT_EQ(seconds_between(c.from, c.to), c.seconds) << label;
    EXPECT_EQ(seconds_between(c.to, c.from), -c.seconds) << label;
    EXPECT_EQ(add_seconds(c.from, c.seconds), c.to) << label;
    EXPECT_EQ(add_seconds(c.to, -c.seconds), c.from) << label;
  }
}

TEST(date_time, adding_a_day_at_a_time_walks_every_calendar_date) {
  // Over a leap cycle every step lands on a real date one day later, at the same time of day.
  local_date_time t{2023, 1, 1, 17, 45, 3};
  for (int i = 0; i < 4 * 366; ++i) {
    const local_date_time next = add_seconds(t, 86400);
    const std::string text = date_time_text(next);
    // The parser refuses impossible dates, so reading the text back proves the date is real.
    // ASSERT stops at the first bad day, since later steps build on it.
    ASSERT_EQ(parse_date_time(text), next) << text;
    ASSERT_EQ(seconds_between(t, next), 86400) << text;
    ASSERT_EQ(next.hour * 3600 + next.minute * 60 + next.second, 17 * 3600 + 45 * 60 + 3);
    t = next;
  }
  // The loop takes 1464 steps, and the four years from 2023 have 1461 days, so it ends three days
  // past 1 January 2027.
  EXPECT_EQ(t, (local_date_time{2027, 1, 4, 17, 45, 3}));
}

}  // namespace
}  // namespace af
