#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace af {
namespace {

using ::testing::HasSubstr;

struct flag_case {
  std::string name;
  std::vector<std::string> args;
  std::function<bool(const launch_options&)> check;
};

class command_line_good : public ::testing::TestWithParam<flag_case> {};

TEST_P(command_line_good, sets_its_option) {
  parse_result r = parse_command_line(GetParam().args);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(GetParam().check(r.options));
}

INSTANTIATE_TEST_SUITE_P(
    flags, command_line_good,
    ::testing::Values(flag_case{"record",
                                {"--record", "run.txt"},
                                [](const launch_options& o) { return o.record_file == "run.txt"; }},
                      flag_case{"mouse_touch",
                                {"--mouse-touch"},
                                [](const launch_options& o) { return o.mouse_touch; }},
                      flag_case{"settings",
                                {"--config-dir", "/c", "settings"},
                                [](const launch_options& o) {
                                  return o.settings_command && o.config_dir == "/c";
                                }},
                      flag_case{"none",
                                {},
                                [](const launch_options& o) {
                                  return !o.mouse_touch && o.record_file.empty() &&
                                         !o.settings_command;
                                }}),
    [](const auto& info) { return info.param.name; });

struct bad_flag_case {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class command_line_bad : public ::testing::TestWithParam<bad_flag_case> {};

TEST_P(command_line_bad, names_the_flag) {
  EXPECT_THAT(parse_command_line(GetParam().args).error, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    flags, command_line_bad,
    ::testing::Values(bad_flag_case{"record_without_file", {"--record"}, "--record: needs a value"},
                      bad_flag_case{"record_empty", {"--record", ""}, "--record: needs a file"},
                      bad_flag_case{"config_dir_empty", {"--config-dir", ""}, "--config-dir"},
                      bad_flag_case{"settings_with_arguments",
                                    {"settings", "x"},
                                    "settings: takes no arguments"}),
    [](const auto& info) { return info.param.name; });

// A replay starts as the recorded run did: its flags parse back to the same start.
TEST(command_line, replay_flags_give_back_the_start_of_the_run) {
  parse_result r = parse_command_line({"--seed", "77", "--scene", "test", "--mission", "17",
                                       "--ace", "--plane", "3", "--host", "demo", "--side-a", "2",
                                       "--autopilot", "--dt", "0.01", "--record", "x"});
  ASSERT_EQ(r.error, "");
  parse_result back = parse_command_line(replay_flags(r.options));
  ASSERT_EQ(back.error, "");
  const launch_options& o = back.options;
  EXPECT_EQ(o.seed, 77u);
  EXPECT_EQ(o.scene, "test");
  EXPECT_EQ(o.mission, 17);
  EXPECT_TRUE(o.ace);
  EXPECT_EQ(o.plane, 3);
  EXPECT_EQ(o.host, "demo");
  EXPECT_EQ(o.side_a, 2);
  // The autopilot's hands and the frame durations are in the replay's lines.
  EXPECT_FALSE(o.autopilot);
  EXPECT_EQ(o.record_file, "");
}

}  // namespace
}  // namespace af
