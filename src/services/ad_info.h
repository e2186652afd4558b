#pragma once
// One advert of the cross-promotion list, as the advert server sends it.
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace af {

struct ad_info {
  std::string id;
  std::string url;  // opened when the picture is tapped
  std::string platform;
  std::string pic;  // the picture's address
  std::vector<std::string> tag;
  float weight = 0;
  int showed_time = 0;  // shows in this run
  int only_first = 0;   // 1: chosen by weight only for the run's first show

  static void describe(describer<ad_info>& d) {
    d.field("id", &ad_info::id)
        .field("url", &ad_info::url)
        .field("platform", &ad_info::platform)
        .field("pic", &ad_info::pic)
        .field("tag", &ad_info::tag)
        .field("weight", &ad_info::weight)
        .field("showed_time", &ad_info::showed_time)
        .field("only_first", &ad_info::only_first);
  }
};

}  // namespace af
