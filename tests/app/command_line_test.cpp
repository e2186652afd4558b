#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "launch_check.h"

namespace af {
namespace {

using ::testing::HasSubstr;

struct bad_args {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const bad_args& c, std::ostream* os) { *os << c.name; }

class command_line_refuses : public ::testing::TestWithParam<bad_args> {};

TEST_P(command_line_refuses, with_one_line_naming_the_flag) {
  parse_result r = parse_command_line(GetParam().args);
  EXPECT_THAT(r.error, HasSubstr(GetParam().message));
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
  EXPECT_LE(r.error.size(), 120u);
}

const std::string long_value(10'000'000, 'x');

INSTANTIATE_TEST_SUITE_P(
    values, command_line_refuses,
    ::testing::Values(
        bad_args{"dt_far_too_small", {"--dt", "1e-300"}, "--dt: expected seconds from 0.001 to 1"},
        bad_args{"dt_below_the_minimum", {"--dt", "0.0009"}, "--dt: expected seconds"},
        bad_args{"dt_not_a_number", {"--dt", "nan"}, "--dt: expected seconds"},
        bad_args{"seconds_infinite", {"--seconds", "inf"}, "--seconds: expected"},
        bad_args{"empty_data_dir", {"--data-dir", ""}, "--data-dir: needs a path"},
        bad_args{"empty_content_dir", {"--content-dir", ""}, "--content-dir: needs a path"},
        bad_args{"empty_script", {"--input-script", ""}, "--input-script: needs a path"},
        bad_args{"empty_log", {"--log", ""}, "--log: needs a path"},
        bad_args{"plane_far_out", {"--plane", "2147483648"}, "--plane: expected an aircraft"},
        bad_args{"huge_value_is_cut", {"--seed", long_value}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
        bad_args{"control_bytes_are_escaped", {"--host", "a\x1b[2Jb"}, "demo: a\\x1b[2Jb"},
        bad_args{"huge_unknown_flag_is_cut", {"--" + long_value}, "unknown option: --xxxx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, accepts_the_limits_of_each_range) {
  parse_result r =
      parse_command_line({"--dt", "0.001", "--plane", "5", "--mission", "71", "--seconds", "0"});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.options.dt, 0.001);
  EXPECT_EQ(r.options.plane, 5);
}

class launch_check_test : public ::testing::Test {
 protected:
  launch_check_test() {
    dir = std::filesystem::temp_directory_path() / ("airfight-launch-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "content" / "templates");
    std::filesystem::create_directories(dir / "content" / "scenes");
    for (const char* f : {"templates/player_0.json", "templates/player_1.json", "scenes/logo.json"})
      std::ofstream(dir / "content" / f) << "[]";
    options.content_dir = (dir / "content").string();
    options.data_dir = (dir / "data").string();
  }
  ~launch_check_test() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  launch_options options;
};

TEST_F(launch_check_test, a_plane_the_content_has_and_an_absent_data_dir_pass) {
  options.plane = 1;
  EXPECT_EQ(launch_check(options), "");
}

TEST_F(launch_check_test, values_this_content_or_disk_cannot_serve_are_named) {
  struct row {
    const char* what;
    void (*change)(launch_options&, const std::filesystem::path&);
    const char* message;
  };
  const row rows[] = {
      {"plane beyond the aircraft", [](launch_options& o, auto&) { o.plane = 2; },
       "--plane: no aircraft 2 in this content (it has 2, from 0)"},
      {"missing content dir",
       [](launch_options& o, auto& d) { o.content_dir = (d / "nowhere").string(); },
       "--content-dir: no such directory: "},
      {"data dir is a file",
       [](launch_options& o, auto& d) { o.data_dir = (d / "content/scenes/logo.json").string(); },
       "--data-dir: not a directory: "},
      {"missing first scene", [](launch_options& o, auto&) { o.scene = "hangar"; },
       "--scene: no scene hangar in "},
      {"missing last scene", [](launch_options& o, auto&) { o.until_scene = "hangar"; },
       "--until-scene: no scene hangar in "},
  };
  for (const row& r : rows) {
    launch_options o = options;
    r.change(o, dir);
    EXPECT_THAT(launch_check(o), ::testing::StartsWith(r.message)) << r.what;
  }
}

}  // namespace
}  // namespace af
