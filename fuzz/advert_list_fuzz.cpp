// Advert lists from any server: reading never crashes, and what it keeps is usable as it
// stands: every weight and the interval between shows finite and not negative, and each advert
// the server sent either kept or refused with a line for the log.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/web/json_record.h"
#include "services/advert_list.h"

namespace {
void require(bool holds) {
  if (!holds) std::abort();
}
bool usable(float v) { return std::isfinite(v) && v >= 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  af::advert_list list;
  if (!af::read_advert_list(text, list).empty()) return 0;
  require(usable(list.ads.time_space));
  for (const af::ad_info& a : list.ads.ad_info) require(usable(a.weight));
  af::ad_all sent;
  require(af::read_json_record(text, sent).empty());
  const bool time_space_refused = !usable(sent.time_space);
  require(list.ads.ad_info.size() + list.refused.size() ==
          sent.ad_info.size() + (time_space_refused ? 1 : 0));
  return 0;
}
