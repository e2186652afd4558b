#pragma once
// The advert server's reply: the adverts in server order (an advert's index is its id for the
// run) and the least game time between two shows.
#include <vector>

#include "platform/core/reflection.h"
#include "services/ad_info.h"

namespace af {

struct ad_all {
  std::vector<af::ad_info> ad_info;
  float time_space = 0;  // seconds

  static void describe(describer<ad_all>& d) {
    d.field("ad_info", &ad_all::ad_info).field("time_space", &ad_all::time_space);
  }
};

}  // namespace af
