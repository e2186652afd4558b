/*
 * Checks how parse_url_query turns an address query into launch options. Each test passes one
 * string and reads the returned url_launch: the options, the fast flag, the input lines and an
 * error that is empty on success. The tests cover a full set of flags, the defaults for an empty
 * query, decoding of repeated input values, and a table of refused queries.
 */
#include "url_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace af {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(url_options, a_test_run_s_address_sets_the_flags_the_command_line_would) {
  url_launch r = parse_url_query(
      "?scene=test&mission=4&seed=7&autopilot&dt=0.02&fast&seconds=60&until-scene=mainbar"
      "&language=en&autostart");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.scene, "test");
  EXPECT_EQ(r.options.mission, 4);
  EXPECT_EQ(r.options.seed, 7u);
  EXPECT_TRUE(r.options.autopilot);
  EXPECT_DOUBLE_EQ(r.options.dt, 0.02);
  EXPECT_TRUE(r.options.dt_given);
  EXPECT_TRUE(r.fast);
  EXPECT_EQ(r.options.seconds, 60.0);
  EXPECT_EQ(r.options.until_scene, "mainbar");
  EXPECT_EQ(r.options.language, "en");
}

TEST(url_options, no_query_is_a_player_s_page) {
  url_launch r = parse_url_query("");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.options.scene, "logo");
  EXPECT_FALSE(r.options.autopilot);
  EXPECT_FALSE(r.options.dt_given);
  EXPECT_FALSE(r.fast);
  EXPECT_TRUE(r.input_lines.empty());
}

TEST(url_options, input_lines_are_decoded_and_kept_in_order) {
  // The query has no leading question mark here and still parses. Both + and %20 become a space
  // and %2F becomes a slash, so "3+click+%2Fmenu" reads "3 click /menu". The last, empty input
  // still adds an entry.
  url_launch r = parse_url_query(
      "input=3+click+%2Fmenu%2Fstart%2Fstart&input=3.1%20click%20mission_button&input=");
  ASSERT_EQ(r.error, "");
  EXPECT_THAT(r.input_lines,
              ElementsAre("3 click /menu/start/start", "3.1 click mission_button", ""));
}

struct bad_query {
  const char* name;
  const char* query;
  const char* message;
};

void PrintTo(const bad_query& c, std::ostream* os) { *os << c.name; }

class url_options_refuses : public ::testing::TestWithParam<bad_query> {};

TEST_P(url_options_refuses, with_one_line_naming_the_parameter) {
  // The message is matched as a substring, so text around it may change, but it must stay on one
  // line.
  url_launch r = parse_url_query(GetParam().query);
  EXPECT_THAT(r.error, HasSubstr(GetParam().message));
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    queries, url_options_refuses,
    ::testing::Values(
        bad_query{"unknown_parameter", "?seed=1&colour=red", "unknown address parameter: colour"},
        bad_query{"desktop_only_flag", "?data-dir=/tmp", "unknown address parameter: data-dir"},
        bad_query{"bad_number", "?mission=four", "mission: expected a mission from 0 to 71"},
        bad_query{"frame_duration_out_of_range", "?dt=5", "dt: expected seconds from 0.001 to 1"},
        bad_query{"value_on_a_bare_flag", "?autopilot=yes", "autopilot: takes no value, or 1"},
        bad_query{"fast_without_a_frame_duration", "?fast", "fast: needs dt"},
        bad_query{"broken_escape", "?scene=te%4", "bad escape in the address parameter"},
        bad_query{"bad_scene_name", "?scene=..%2Fetc", "scene: not a scene name"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
