/*
 * Parses the advert server's reply and passes on only entries with usable numbers; a reply that
 * does not parse leaves the caller's list untouched.
 */
#include "services/advert_list.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/web/json_record.h"

namespace af {

namespace {
// Why a weight or an interval cannot be taken; empty when it can.
std::string problem_of(float value) {
  if (!std::isfinite(value)) return "is not finite";
  // NaN compares false here, which is why finiteness is tested as well.
  if (value < 0) return "is negative";
  return {};
}
}  // namespace

std::string read_advert_list(std::string_view text, advert_list& out) {
  ad_all sent;
  if (std::string bad = read_json_record(text, sent); !bad.empty()) return bad;
  out = {};
  if (std::string why = problem_of(sent.time_space); why.empty())
    out.ads.time_space = sent.time_space;
  else
    out.refused.push_back("time_space " + float_text(sent.time_space) + " refused: it " + why +
                          "; shows are not spaced");
  // Kept adverts close up: if 1 of 0, 1, 2 is refused, the sent advert 2 gets index 1. The log
  // line names the sent index.
  for (std::size_t i = 0; i < sent.ad_info.size(); ++i) {
    ad_info& a = sent.ad_info[i];
    if (std::string why = problem_of(a.weight); !why.empty()) {
      out.refused.push_back("advert " + std::to_string(i) + " refused: weight " +
                            float_text(a.weight) + " " + why);
      continue;
    }
    out.ads.ad_info.push_back(std::move(a));
  }
  return {};
}

}  // namespace af
