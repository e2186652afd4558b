#pragma once
// The advert server's list as read away from the frame: its JSON (nested no deeper than a reply
// may be), then each advert's weight and the list's time_space one by one. An advert whose
// weight is negative or not finite is left out and the others kept; a time_space that is
// negative or not finite keeps the default. Each refusal is a line for the log.
#include <string>
#include <string_view>
#include <vector>

#include "services/ad_all.h"

namespace af {

struct advert_list {
  ad_all ads;
  std::vector<std::string> refused;
};

// Empty when the text is a list; else what was wrong with it as a whole.
std::string read_advert_list(std::string_view text, advert_list& out);

}  // namespace af
