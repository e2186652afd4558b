// Stored date-time text from anywhere: reading never crashes, what it accepts is a real date and
// time that writes back to text reading the same, and the calendar arithmetic on it agrees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/date_time.h"

namespace {
constexpr std::int64_t a_year_of_seconds = 366 * 86400;

void require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto t = af::parse_date_time(text);
  if (!t) return 0;
  require(t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31 && t->hour >= 0 &&
          t->hour <= 23 && t->minute >= 0 && t->minute <= 59 && t->second >= 0 && t->second <= 59);
  require(af::parse_date_time(af::date_time_text(*t)) == t);
  require(af::add_seconds(*t, 0) == *t);
  const af::local_date_time later = af::add_seconds(*t, a_year_of_seconds);
  require(af::seconds_between(*t, later) == a_year_of_seconds);
  require(af::add_seconds(later, -a_year_of_seconds) == *t);
  return 0;
}
