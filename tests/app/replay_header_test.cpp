#include "replay_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace af {
namespace {

using ::testing::HasSubstr;

// A replay starts as the recorded run did: its flags parse back to the same start.
TEST(replay_header, replay_flags_give_back_the_start_of_the_run) {
  parse_result r = parse_command_line(
      {"--seed", "77", "--scene", "test", "--mission", "17", "--ace", "--plane", "3", "--host",
       "demo", "--side-a", "2", "--autopilot", "--dt", "0.01", "--record", "x", "--respawn"});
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
  EXPECT_TRUE(o.respawn);
  // The autopilot's hands and the frame durations are in the replay's lines.
  EXPECT_FALSE(o.autopilot);
  EXPECT_EQ(o.record_file, "");
}

TEST(replay_header, a_recording_names_its_flags_and_its_content) {
  launch_options o;
  o.seed = 9;
  o.mission = 5;
  const std::vector<std::string> header = replay_header(o, "00ff00ff00ff00ff");
  ASSERT_GE(header.size(), 2u);
  EXPECT_EQ(replay_header_flags("# " + header[0]), replay_flags(o));
  EXPECT_EQ(replay_header_content("# " + header[1]), "00ff00ff00ff00ff");
  EXPECT_EQ(replay_header_content("# content:"), std::nullopt);
  EXPECT_EQ(refused_header_flag(replay_flags(o)), "");
  EXPECT_EQ(replay_header_flags("# airfight replay:  --seed\t3 "),
            (std::vector<std::string>{"--seed", "3"}));
  EXPECT_EQ(replay_header_flags("0 key down j"), std::nullopt);
  EXPECT_EQ(replay_header_flags("# a comment"), std::nullopt);
}

// A shared recording may set how the run starts, never where it writes, what it reads or how
// it runs: each of these is refused by name, wherever it stands in the header.
struct refused_header_case {
  const char* name;
  std::vector<std::string> flags;
  const char* named;
};
void PrintTo(const refused_header_case& c, std::ostream* os) { *os << c.name; }

class refused_header : public ::testing::TestWithParam<refused_header_case> {};

TEST_P(refused_header, names_the_flag) {
  const std::string why = refused_header_flag(GetParam().flags);
  EXPECT_THAT(why, HasSubstr(std::string(GetParam().named) + " is not a flag a recording sets"));
}

INSTANTIATE_TEST_SUITE_P(
    flags, refused_header,
    ::testing::Values(
        refused_header_case{"record", {"--seed", "1", "--record", "/home/p/.bashrc"}, "--record"},
        refused_header_case{"log", {"--log", "/home/p/notes"}, "--log"},
        refused_header_case{"data_dir", {"--data-dir", "/tmp/x"}, "--data-dir"},
        refused_header_case{"content_dir", {"--content-dir", "/tmp/x"}, "--content-dir"},
        refused_header_case{"config_dir", {"--config-dir", "/tmp/x"}, "--config-dir"},
        refused_header_case{"ad_server", {"--ad-server", "http://evil.example"}, "--ad-server"},
        refused_header_case{"soak", {"--soak", "1000"}, "--soak"},
        refused_header_case{"input_script", {"--input-script", "/dev/stdin"}, "--input-script"},
        refused_header_case{"screenshot", {"--screenshot", "/tmp/x.png"}, "--screenshot"},
        refused_header_case{"autopilot", {"--scene", "test", "--autopilot"}, "--autopilot"},
        refused_header_case{"real_time", {"--real-time"}, "--real-time"},
        refused_header_case{"store_command", {"store", "set", "money", "999999"}, "store"},
        // A flag standing where a value goes is still read as that flag's value.
        refused_header_case{"after_a_flag_without_value", {"--ace", "--log", "x"}, "--log"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
