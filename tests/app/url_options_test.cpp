#include "url_options.h"

#include <gtest/gtest.h>

namespace af {
namespace {

TEST(url_options, give_the_options_the_same_flags_would) {
  url_launch l = parse_url_options(
      "scene=mainbar&mission=4&seed=7&autopilot&dt=0.02&seconds=30&until-scene=score&ace&plane=2"
      "&lang=en&fps&ad-server=http%3A%2F%2F127.0.0.1%3A8080");
  ASSERT_EQ(l.parsed.error, "");
  const launch_options& o = l.parsed.options;
  EXPECT_EQ(o.scene, "mainbar");
  EXPECT_EQ(o.mission, 4);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_TRUE(o.autopilot);
  EXPECT_TRUE(o.dt_given);
  EXPECT_DOUBLE_EQ(o.dt, 0.02);
  EXPECT_EQ(o.seconds, 30.0);
  EXPECT_EQ(o.until_scene, "score");
  EXPECT_TRUE(o.ace);
  EXPECT_EQ(o.plane, 2);
  EXPECT_EQ(o.language, "en");
  EXPECT_TRUE(o.fps);
  EXPECT_EQ(o.ad_server, "http://127.0.0.1:8080");
  EXPECT_FALSE(l.fast);
  EXPECT_FALSE(o.headless) << "a page draws";
}

TEST(url_options, an_empty_address_is_an_ordinary_game) {
  url_launch l = parse_url_options("");
  EXPECT_EQ(l.parsed.error, "");
  EXPECT_EQ(l.parsed.options.scene, "logo");
  EXPECT_FALSE(l.parsed.options.dt_given);
}

TEST(url_options, input_lines_keep_their_order_and_decode) {
  url_launch l = parse_url_options("dt=0.02&fast&input=0.5+key_down+space&input=1%20key_up%20space");
  ASSERT_EQ(l.parsed.error, "");
  EXPECT_TRUE(l.fast);
  EXPECT_EQ(l.input_lines, (std::vector<std::string>{"0.5 key_down space", "1 key_up space"}));
}

struct bad_case {
  const char* name;
  const char* query;
  const char* error;
};

const bad_case bad_cases[] = {
    {"unknown_parameter", "scene=logo&headless", "unknown parameter: headless"},
    {"bad_number", "mission=lots", "--mission: expected a mission from 0 to"},
    {"value_on_a_switch", "autopilot=yes", "autopilot: takes no value"},
    {"missing_value", "seed", "seed: needs a value"},
    {"fast_without_dt", "fast", "fast: needs dt"},
    {"broken_escape", "scene=%zz", "scene: a broken %-escape"},
    {"bad_scene", "scene=../x", "--scene: not a scene name"},
};

class url_options_bad : public testing::TestWithParam<bad_case> {};

TEST_P(url_options_bad, are_refused_naming_the_parameter) {
  url_launch l = parse_url_options(GetParam().query);
  EXPECT_NE(l.parsed.error.find(GetParam().error), std::string::npos) << l.parsed.error;
}

INSTANTIATE_TEST_SUITE_P(url_options, url_options_bad, testing::ValuesIn(bad_cases),
                         [](const testing::TestParamInfo<bad_case>& i) { return i.param.name; });

}  // namespace
}  // namespace af
