#pragma once
// The text form in which local date-times are stored ("5/28/2014 1:00:00 AM"), and calendar
// arithmetic on them. Both operands of the arithmetic are read in the same local calendar, so no
// time zone is involved.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/time_service.h"

namespace af {

// month/day/year hour:minute:second AM|PM, 12-hour clock, no leading zeros except on minutes and
// seconds.
std::string date_time_text(const local_date_time& t);

// Reads exactly the form above (leading zeros on month, day and hour are tolerated); nullopt for
// any other text or for a date or time that does not exist.
std::optional<local_date_time> parse_date_time(std::string_view text);

// b - a in seconds.
std::int64_t seconds_between(const local_date_time& a, const local_date_time& b);

local_date_time add_seconds(const local_date_time& t, std::int64_t seconds);

}  // namespace af
