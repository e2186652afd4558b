/*
 * Tests the two steps that can refuse a launch: parse_command_line, which turns arguments into
 * options or an error, and launch_check, which holds those options against the directories and
 * files on disk. Both report a problem as text, with an empty string for none. Refused and
 * accepted arguments each have a parameterized suite fed from a table. For launch_check a fixture
 * builds a small content tree in the temp directory, and each table row alters its own copy of the
 * fixture's options.
 */
#include "command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "launch_check.h"

namespace af {
namespace {

using ::testing::HasSubstr;

// message is a part that has to appear in the error, not the whole of it, so a row can leave out
// wording that does not matter to it.
struct bad_args {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// gtest finds this overload through the namespace of bad_args and prints the name, where it would
// otherwise fall back to the raw bytes of the object.
void PrintTo(const bad_args& c, std::ostream* os) { *os << c.name; }

class command_line_refuses : public ::testing::TestWithParam<bad_args> {};

TEST_P(command_line_refuses, with_one_line_naming_the_flag) {
  parse_result r = parse_command_line(GetParam().args);
  EXPECT_THAT(r.error, HasSubstr(GetParam().message));
  // Arguments in the table hold line breaks, control bytes or ten million characters, and the
  // error that quotes them still has to be one line of at most 120 characters.
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
  EXPECT_LE(r.error.size(), 120u);
}

// Used once as a value and once as a flag name, as both are quoted in errors and both need
// cutting.
const std::string long_value(10'000'000, 'x');

// Some rows sit right beside a limit: 0.0009 is just under the smallest dt of 0.001, and
// 2147483648 is one more than a signed 32-bit int holds. nan has its own row because it compares
// false with both ends of a range. A flag without a value and one with an empty value give
// different messages, as the two --record rows show. Row names become test names, so they must be
// unique and free of spaces and punctuation other than underscores.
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
        bad_args{"ad_server_not_web",
                 {"--ad-server", "file:///etc"},
                 "--ad-server: expected an http or https address: file:///etc"},
        bad_args{"plane_far_out", {"--plane", "2147483648"}, "--plane: expected an aircraft"},
        bad_args{
            "huge_value_is_cut", {"--seed", long_value}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
        bad_args{"control_bytes_are_escaped", {"--host", "a\x1b[2Jb"}, "demo: a\\x1b[2Jb"},
        bad_args{"huge_unknown_flag_is_cut", {"--" + long_value}, "unknown option: --xxxx"},
        bad_args{"record_without_file", {"--record"}, "--record: needs a value"},
        bad_args{"record_empty", {"--record", ""}, "--record: needs a path"},
        bad_args{"config_dir_empty", {"--config-dir", ""}, "--config-dir: needs a path"},
        bad_args{"language_unknown", {"--language", "fr"}, "--language: expected zh or en: fr"},
        bad_args{"settings_with_arguments", {"settings", "x"}, "settings: takes no arguments"},
        bad_args{"soak_of_none", {"--headless", "--soak", "0"}, "--soak: expected a number"},
        bad_args{"soak_in_a_window", {"--soak", "3"}, "--soak runs headless only"},
        bad_args{"report_every_zero", {"--report-every", "0"}, "--report-every: expected"},
        bad_args{"store_set_empty_key", {"store", "set", "", "5"}, "store: a key is printable"},
        bad_args{"store_set_key_with_a_line_break",
                 {"store", "set", "money\nmission", "5"},
                 "store: a key is printable text without spaces, not 'money\\x0amission'"},
        bad_args{"store_set_key_with_a_space", {"store", "set", "a b", "5"}, "not 'a b'"},
        bad_args{"store_get_empty_key", {"store", "get", ""}, "store: a key is printable"},
        bad_args{"store_set_value_with_a_line_break",
                 {"store", "set", "language", "en\nmoney 99"},
                 "store set: a value holds no line breaks"}),
    [](const auto& info) { return std::string(info.param.name); });

// check is a function because the rows look at options of different types, and some at more than
// one.
struct flag_case {
  std::string name;
  std::vector<std::string> args;
  std::function<bool(const launch_options&)> check;
};

void PrintTo(const flag_case& c, std::ostream* os) { *os << c.name; }

class command_line_good : public ::testing::TestWithParam<flag_case> {};

TEST_P(command_line_good, sets_its_option) {
  parse_result r = parse_command_line(GetParam().args);
  // Stops on an error, since the options mean something to check only after a successful parse.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(GetParam().check(r.options));
}

INSTANTIATE_TEST_SUITE_P(
    flags, command_line_good,
    ::testing::Values(
        flag_case{"record",
                  {"--record", "run.txt"},
                  [](const launch_options& o) { return o.record_file == "run.txt"; }},
        flag_case{"language",
                  {"--language", "en"},
                  [](const launch_options& o) { return o.language == "en"; }},
        flag_case{"mouse_touch",
                  {"--mouse-touch"},
                  [](const launch_options& o) { return o.mouse_touch; }},
        flag_case{"fps", {"--fps"}, [](const launch_options& o) { return o.fps; }},
        flag_case{"soak",
                  {"--headless", "--soak", "1000"},
                  [](const launch_options& o) { return o.soak == 1000; }},
        flag_case{"respawn", {"--respawn"}, [](const launch_options& o) { return o.respawn; }},
        flag_case{"report_every",
                  {"--report-every", "600"},
                  [](const launch_options& o) { return o.report_every == 600.0; }},
        flag_case{
            "settings",
            {"--config-dir", "/c", "settings"},
            [](const launch_options& o) { return o.settings_command && o.config_dir == "/c"; }},
        flag_case{"none",
                  {},
                  [](const launch_options& o) {
                    // Complements the rows above: a switch that was on by default would pass its
                    // own row but fails here.
                    return !o.mouse_touch && o.record_file.empty() && !o.settings_command &&
                           o.language.empty() && !o.fps && o.soak == 0 && !o.respawn &&
                           !o.furball && !o.report_every;
                  }}),
    [](const auto& info) { return info.param.name; });

TEST(command_line, accepts_the_limits_of_each_range) {
  // 0.001 is accepted here while the table of refusals has 0.0009, which pins the lower limit of
  // dt from both sides. The mission and the seconds are covered by the empty error alone.
  parse_result r =
      parse_command_line({"--dt", "0.001", "--plane", "5", "--mission", "71", "--seconds", "0"});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.options.dt, 0.001);
  EXPECT_EQ(r.options.plane, 5);
}

// Sets up content with two aircraft, player_0 and player_1, and one scene, logo. The data
// directory is named in the options but not created, so a test that needs it has to make it.
class launch_check_test : public ::testing::Test {
 protected:
  launch_check_test() {
    // The process id keeps test processes that run at the same time apart. Clearing the directory
    // first removes what an earlier process with the same id may have left behind.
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
  // The last of the two aircraft, as they count from 0.
  options.plane = 1;
  EXPECT_EQ(launch_check(options), "");
}

TEST_F(launch_check_test, values_this_content_or_disk_cannot_serve_are_named) {
  // change can be a plain function pointer because the lambdas capture nothing; the temp directory
  // is handed to them instead.
  struct row {
    const char* what;
    void (*change)(launch_options&, const std::filesystem::path&);
    const char* message;
  };
  // Aircraft 2 is the first one past 0 and 1. Messages that go on with a path in the temp
  // directory, or end in one, are cut before it, which is why they are compared as prefixes.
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

// An output onto a file the run reads or keeps would erase it before anything is read; two
// outputs onto one file would interleave. Devices take any number of writers.
TEST_F(launch_check_test, outputs_onto_kept_files_or_each_other_are_refused) {
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(dir / "config");
  for (const char* f : {"progress.db", "progress.db-wal", "moves.txt"})
    std::ofstream(data / f) << "x";
  std::ofstream(dir / "config" / "settings.json") << "{}";
  options.config_dir = (dir / "config").string();
  options.input_script = (data / "moves.txt").string();
  struct row {
    const char* what;
    void (*change)(launch_options&, const std::filesystem::path&);
    const char* message;  // empty: the run may start
  };
  // Some paths take a detour, such as data/./progress.db-wal, so comparing the texts as given
  // would miss the clash. In sub/../out.txt neither sub nor out.txt exists, so the match cannot
  // depend on finding the file on disk. When record and log clash, the error names the log.
  const row rows[] = {
      {"log onto the store",
       [](launch_options& o, auto& d) { o.log_file = (d / "data/progress.db").string(); },
       "--log: "},
      {"record onto the journal",
       [](launch_options& o, auto& d) { o.record_file = (d / "data/./progress.db-wal").string(); },
       "--record: "},
      {"screenshot onto the settings",
       [](launch_options& o, auto& d) {
         o.screenshot = (d / "config/../config/settings.json").string();
       },
       "--screenshot: "},
      {"log onto the input script",
       [](launch_options& o, auto& d) { o.log_file = (d / "data/moves.txt").string(); }, "--log: "},
      {"record and log onto one new file",
       [](launch_options& o, auto& d) {
         o.record_file = (d / "out.txt").string();
         o.log_file = (d / "sub/../out.txt").string();
       },
       "--log: "},
      {"record and log onto /dev/null",
       [](launch_options& o, auto&) { o.record_file = o.log_file = "/dev/null"; }, ""},
      {"log and record onto their own files",
       [](launch_options& o, auto& d) {
         o.record_file = (d / "run.txt").string();
         o.log_file = (d / "run.log").string();
       },
       ""},
  };
  for (const row& r : rows) {
    // A fresh copy for each row, so an output set by one row cannot clash with the next row's.
    launch_options o = options;
    r.change(o, dir);
    const std::string problem = launch_check(o);
    // Any text starts with an empty prefix, so the rows that may start need an exact comparison.
    if (*r.message == 0)
      EXPECT_EQ(problem, "") << r.what;
    else
      EXPECT_THAT(problem, ::testing::AllOf(::testing::StartsWith(r.message),
                                            ::testing::HasSubstr("writing onto it would erase it")))
          << r.what;
  }
  // launch_check itself must not open these files for writing: each still holds the single byte
  // written above.
  for (const char* f : {"progress.db", "progress.db-wal", "moves.txt"})
    EXPECT_EQ(std::filesystem::file_size(data / f), 1u) << f;
}

}  // namespace
}  // namespace af
