/*
 * Converts calendar dates with a time of day to and from 12-hour text, and does arithmetic on them
 * in seconds. Arithmetic goes through a day count from 1/1/1970: a date becomes days and seconds,
 * the sum is taken, and the result is split back into fields. Each day counts as 86400 seconds,
 * with no time zone or clock change involved.
 */
#include "platform/core/date_time.h"

#include <cstdio>

#include "platform/core/char_conv.h"

namespace af {
namespace {

constexpr std::int64_t seconds_per_day = 86400;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table.
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days since 1/1/1970 in the proleptic Gregorian calendar. The year is shifted to start in March
// so that the leap day falls at its end.
std::int64_t days_from_civil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division rounds toward zero, so negative years are shifted by 399 first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  // March counts as month 0 and January as 10. The fraction gives the days before a month: (153 *
  // 10 + 2) / 5 = 306 for January.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years have 146097 days, and 719468 moves day 0 from 1 March of year 0 to 1/1/1970. For
  // that date 4 * 146097 + 135080 - 719468 gives 0.
  return era * 146097 + day_of_era - 719468;
}

// The inverse of days_from_civil; it sets the date fields and leaves the time alone.
void civil_from_days(std::int64_t days, local_date_time& t) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  // Leap days are taken out before dividing by 365: for day 135080 of an era, (135080 - 92 + 3 -
  // 0) / 365 is year 369.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  t.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  t.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  t.year = static_cast<int>(year_of_era + era * 400 + (t.month <= 2 ? 1 : 0));
}

// Seconds since 1/1/1970 0:00:00 of the same local calendar.
std::int64_t calendar_seconds(const local_date_time& t) {
  return days_from_civil(t.year, t.month, t.day) * seconds_per_day + t.hour * 3600 + t.minute * 60 +
         t.second;
}

class text_reader {
 public:
  explicit text_reader(std::string_view text) : rest_(text) {}

  bool number(std::size_t min_digits, std::size_t max_digits, int& out) {
    std::size_t digits = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') ++digits;
    // The whole run of digits is counted first, so "123" fails where two are allowed instead of
    // leaving a "3" behind. On failure nothing is consumed.
    if (digits < min_digits || digits > max_digits) return false;
    af::from_chars(rest_.data(), rest_.data() + digits, out);
    rest_.remove_prefix(digits);
    return true;
  }

  bool skip(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool is_valid(const local_date_time& t, int hour12) {
  // The month is tested before days_in_month uses it. Minutes and seconds need no lower bound, as
  // the reader accepts no sign.
  return t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= days_in_month(t.year, t.month) && hour12 >= 1 && hour12 <= 12 && t.minute <= 59 &&
         t.second <= 59;
}

}  // namespace

std::string date_time_text(const local_date_time& t) {
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char text[80];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", t.month, t.day, t.year, hour12,
                t.minute, t.second, t.hour < 12 ? "AM" : "PM");
  return text;
}

std::optional<local_date_time> parse_date_time(std::string_view text) {
  text_reader in(text);
  local_date_time t;
  int hour12 = 0;
  const bool fields_read = in.number(1, 2, t.month) && in.skip("/") && in.number(1, 2, t.day) &&
                           in.skip("/") && in.number(1, 4, t.year) && in.skip(" ") &&
                           in.number(1, 2, hour12) && in.skip(":") && in.number(2, 2, t.minute) &&
                           in.skip(":") && in.number(2, 2, t.second) && in.skip(" ");
  if (!fields_read) return std::nullopt;
  const bool pm = in.skip("PM");
  if ((!pm && !in.skip("AM")) || !in.at_end() || !is_valid(t, hour12)) return std::nullopt;
  // 12 AM becomes 0 and 12 PM becomes 12, because 12 % 12 is 0 before the afternoon's 12 is added.
  t.hour = hour12 % 12 + (pm ? 12 : 0);
  return t;
}

std::int64_t seconds_between(const local_date_time& a, const local_date_time& b) {
  return calendar_seconds(b) - calendar_seconds(a);
}

local_date_time add_seconds(const local_date_time& t, std::int64_t seconds) {
  const std::int64_t total = calendar_seconds(t) + seconds;
  std::int64_t days = total / seconds_per_day;
  std::int64_t second_of_day = total % seconds_per_day;
  // The remainder is negative for times before 1970. A total of -1 gives day 0 and second -1,
  // which becomes day -1 and second 86399: 12/31/1969 11:59:59 PM.
  if (second_of_day < 0) {
    second_of_day += seconds_per_day;
    --days;
  }
  local_date_time result;
  civil_from_days(days, result);
  result.hour = static_cast<int>(second_of_day / 3600);
  result.minute = static_cast<int>(second_of_day / 60 % 60);
  result.second = static_cast<int>(second_of_day % 60);
  return result;
}

}  // namespace af
