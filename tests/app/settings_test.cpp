/*
 * Checks how settings are read from JSON, printed back, found on disk and shown by the game's
 * settings command. parse_settings returns the values together with a list of errors, so a bad
 * entry shows up as a message and a default, not as a failed read. Two tables cover single
 * entries: settings_bad patches one into a good file, settings_refused hands over raw text, for
 * cases such as a name given twice. Whole settings are compared by their to_json text. The file
 * tests work in fresh directories, and the last two run the game itself.
 */
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include <sys/stat.h>

#include "e2e/run_binary.h"

namespace af {
namespace {

using ::testing::HasSubstr;

// Comparing the printed text covers every entry that to_json writes, so the checks after it need
// to pin just a few of the defaults themselves.
TEST(settings, defaults_read_back_from_their_own_file_with_no_error) {
  settings d;
  settings_read r = parse_settings(d.to_json(), "s.json");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.values.to_json(), d.to_json());
  EXPECT_EQ(d.keys_of("gun"), std::vector<std::string>{"J"});
  EXPECT_EQ(d.keys_of("stick_up"), (std::vector<std::string>{"Up", "W"}));
  EXPECT_EQ(d.font, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
}

// Gun and sniper swap their default keys here, J and K. That works only if a default gives way to
// a key chosen in the file before clashes are judged. Key names match in any letter case and come
// back in the keyboard's spelling: "left shift" becomes "Left Shift".
TEST(settings, a_file_of_its_own_choices_is_taken_whole) {
  settings_read r = parse_settings(R"({"keys": {"gun": "k", "sniper": ["J", "left shift"], "view_back": []},
      "dead_zone": {"x": 0.05, "y": 0.3}, "volume": {"master": 0.5, "effects": 0},
      "window": {"width": 1920, "height": 1080, "fullscreen": true}, "font": "/f.ttf"})",
                                   "s.json");
  // The streamed part is evaluated only when the check fails, so errors[0] is read just when there
  // is one.
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  const settings& s = r.values;
  EXPECT_EQ(s.keys_of("gun"), std::vector<std::string>{"K"});
  EXPECT_EQ(s.keys_of("sniper"), (std::vector<std::string>{"J", "Left Shift"}));
  EXPECT_TRUE(s.keys_of("view_back").empty()) << "an empty list: no key";
  EXPECT_FLOAT_EQ(s.dead_zone_x, 0.05f);
  EXPECT_FLOAT_EQ(s.dead_zone_y, 0.3f);
  EXPECT_FLOAT_EQ(s.master_volume, 0.5f);
  EXPECT_EQ(s.effects_volume, 0);
  EXPECT_EQ(s.window_width, 1920);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.font, "/f.ttf");
}

// One bad entry each: a message naming it and the default used, every other entry kept.
struct bad_case {
  std::string name;
  std::string entry_json;  // merged into a file whose volume.master is 0.25
  std::string message;
  // Looks at the values after the read. Where an entry has no default to fall back on, as with an
  // unknown section, the row returns true and the message alone decides.
  std::function<bool(const settings&)> default_used;
};

void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class settings_bad : public ::testing::TestWithParam<bad_case> {};

TEST_P(settings_bad, names_the_entry_uses_its_default_and_keeps_the_rest) {
  const bad_case& c = GetParam();
  auto file = nlohmann::json::parse(R"({"volume": {"master": 0.25}})");
  // A merge patch goes into nested objects, so a row that sets volume.effects leaves volume.master
  // at 0.25 for the last check. Replacing the whole section would lose it. A null in a row would
  // delete an entry instead of setting it.
  file.merge_patch(nlohmann::json::parse("{" + c.entry_json + "}"));
  const std::string text = file.dump();
  settings_read r = parse_settings(text, "my.json");
  // Fatal on any other count, since the next lines read errors[0]. It also shows that one bad
  // entry does not cause further complaints.
  ASSERT_EQ(r.errors.size(), 1u) << text;
  EXPECT_THAT(r.errors[0], HasSubstr("my.json: "));
  // Checked apart from the file name because a row may quote the middle of a message, as the one
  // ending in "7777...; using" does.
  EXPECT_THAT(r.errors[0], HasSubstr(c.message));
  EXPECT_TRUE(c.default_used(r.values)) << r.errors[0];
  EXPECT_FLOAT_EQ(r.values.master_volume, 0.25f);
}

// At namespace scope, so the lambdas in the table can use it without a capture.
const settings defaults;

// Two rows settle who gets a contested key. With gun and boost both on X, gun keeps it, although
// dump sorts names and writes boost first: the order in the file does not decide. With gun on W
// and a bad stick_up, the default Up and W shrinks to Up, because a default may not take back a
// key chosen elsewhere.
INSTANTIATE_TEST_SUITE_P(
    entries, settings_bad,
    ::testing::Values(
        bad_case{"key_of_wrong_type", R"("keys": {"gun": 5})",
                 "keys.gun: expected a key name or a list of them, got 5; using [\"J\"]",
                 [](const settings& s) { return s.keys_of("gun") == defaults.keys_of("gun"); }},
        bad_case{"unknown_key", R"("keys": {"boost": "Hyper"})",
                 "keys.boost: not a keyboard key: \"Hyper\"",
                 [](const settings& s) { return s.keys_of("boost")[0] == "Space"; }},
        bad_case{"key_list_with_a_number", R"("keys": {"boost": ["Space", 5]})",
                 "keys.boost: not a keyboard key: 5",
                 [](const settings& s) { return s.keys_of("boost")[0] == "Space"; }},
        bad_case{"key_taken_twice", R"("keys": {"gun": "X", "boost": ["X"]})",
                 "keys.boost: \"X\" is already the key of keys.gun; using [\"Space\"]",
                 [](const settings& s) { return s.keys_of("gun")[0] == "X"; }},
        bad_case{"default_taken_by_another_action", R"("keys": {"gun": "W", "stick_up": 1})",
                 "keys.stick_up: expected a key name or a list of them, got 1; using [\"Up\"]",
                 [](const settings& s) { return s.keys_of("stick_up").size() == 1; }},
        bad_case{"unknown_action", R"("keys": {"jump": "J"})", "keys.jump: unknown entry, ignored",
                 [](const settings& s) { return s.keys_of("gun")[0] == "J"; }},
        bad_case{"dead_zone_out_of_range", R"("dead_zone": {"x": 0.95})",
                 "dead_zone.x: expected a number from 0 to 0.9, got 0.95; using 0.19",
                 [](const settings& s) { return s.dead_zone_x == settings::default_dead_zone; }},
        bad_case{"dead_zone_as_text", R"("dead_zone": {"y": "0.1"})", "dead_zone.y: expected a",
                 [](const settings& s) { return s.dead_zone_y == settings::default_dead_zone; }},
        bad_case{"volume_above_one", R"("volume": {"effects": 1.5})",
                 "volume.effects: expected a number from 0 to 1",
                 [](const settings& s) { return s.effects_volume == 1; }},
        bad_case{"window_width_fraction", R"("window": {"width": 1280.5})",
                 "window.width: expected a whole number from 320 to 8192, got 1280.5; using 1280",
                 [](const settings& s) { return s.window_width == 1280; }},
        bad_case{"window_of_gigabytes", R"("window": {"width": 16384})",
                 "window.width: expected a whole number from 320 to 8192, got 16384",
                 [](const settings& s) { return s.window_width == 1280; }},
        bad_case{"window_height_negative", R"("window": {"height": -720})",
                 "window.height: expected a whole number",
                 [](const settings& s) { return s.window_height == 720; }},
        bad_case{"fullscreen_as_text", R"("window": {"fullscreen": "yes"})",
                 "window.fullscreen: expected true or false, got \"yes\"; using false",
                 [](const settings& s) { return !s.fullscreen; }},
        bad_case{"window_not_an_object", R"("window": [1280, 720])",
                 "window: expected an object, got [1280,720]",
                 [](const settings& s) { return s.window_width == 1280; }},
        bad_case{"empty_font", R"("font": "")", "font: expected a non-empty string",
                 [](const settings& s) { return s.font == settings::default_font; }},
        bad_case{"long_value_cut_short", R"("keys": {"gun": ")" + std::string(5000, '7') + "\"}",
                 "7777...; using", [](const settings& s) { return s.keys_of("gun")[0] == "J"; }},
        bad_case{"unknown_section", R"("sound": {})", "sound: unknown entry, ignored",
                 [](const settings&) { return true; }}),
    [](const auto& info) { return info.param.name; });

// Some of these texts, such as [1] and "x", are sound JSON and fail only because the top level is
// no object. With no entry to blame, there is one message for the whole text.
TEST(settings, text_that_is_no_json_object_gives_every_default) {
  for (const char* text : {"", "{", "[1]", "\"x\"", "{\"keys\": }", "1e400"}) {
    settings_read r = parse_settings(text, "s.json");
    ASSERT_EQ(r.errors.size(), 1u) << text;
    EXPECT_THAT(r.errors[0], HasSubstr("s.json: not a JSON object"));
    EXPECT_EQ(r.values.to_json(), settings().to_json());
  }
}

// Entries a plain JSON reading loses silently or loses the whole file for: each is refused by
// itself, named with the reason, and every other entry still counts.
struct refused_case {
  std::string name;
  std::string text;
  // Matched by position, so the order in which errors are reported is part of what is checked.
  // Each string must begin with the entry's name, because the test puts "my.json: " directly
  // before it.
  std::vector<std::string> messages;  // in order, one per error
  // Also checks the default of the refused entry, where it has one.
  std::function<bool(const settings&)> rest_kept;
};
void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

class settings_refused : public ::testing::TestWithParam<refused_case> {};

TEST_P(settings_refused, costs_only_that_entry) {
  const refused_case& c = GetParam();
  settings_read r = parse_settings(c.text, "my.json");
  // Fewer errors than expected may mean none at all, hence the test for empty before errors[0].
  // The count must match for the loop below to stay within r.errors.
  ASSERT_EQ(r.errors.size(), c.messages.size()) << (r.errors.empty() ? "" : r.errors[0]);
  for (std::size_t i = 0; i < c.messages.size(); ++i)
    EXPECT_THAT(r.errors[i], HasSubstr("my.json: " + c.messages[i]));
  EXPECT_TRUE(c.rest_kept(r.values));
}

// Each entry ends in a comma, so another member must follow: unknown_entries(2) gives "x0": 1,
// "x1": 1, and the caller adds the volume section.
std::string unknown_entries(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "\"x" + std::to_string(i) + "\": 1, ";
  return text;
}

// In the last row 20 errors are named and the rest counted: 1000 - 20 = 980. The names come in
// text order, not by number, so x10 and x100 to x109 stand before x11. In the row before it, the
// line break inside a name is printed as \x0a, which keeps the message on one line.
INSTANTIATE_TEST_SUITE_P(
    files, settings_refused,
    ::testing::Values(
        refused_case{"number_beyond_range",
                     R"({"volume": {"master": 0.25, "effects": 1e400}, "dead_zone": {"x": 0.3}})",
                     {"volume.effects: the number 1e400 is beyond any range; using 1"},
                     [](const settings& s) {
                       // effects falls back to 1 while master, in the same section, and dead_zone,
                       // after it, keep the file's values.
                       return s.master_volume == 0.25f && s.dead_zone_x == 0.3f &&
                              s.effects_volume == 1;
                     }},
        refused_case{"number_of_400_digits",
                     R"({"window": {"width": 1)" + std::string(400, '0') + R"(, "height": 900}})",
                     {"window.width: the number 1000"},
                     [](const settings& s) {
                       // A 1 with 400 zeros is 1e400, beyond the roughly 1.8e308 a double can
                       // hold. The height after it still counts.
                       return s.window_width == 1280 && s.window_height == 900;
                     }},
        refused_case{"number_beyond_range_in_a_key_list",
                     R"({"keys": {"gun": ["J", -1e999], "boost": "B"}})",
                     {R"(keys.gun: the number -1e999 is beyond any range; using ["J"])"},
                     [](const settings& s) {
                       // One bad number costs the whole list, not just its element: gun gets its
                       // default list back.
                       return s.keys_of("gun")[0] == "J" && s.keys_of("boost")[0] == "B";
                     }},
        refused_case{"key_given_twice", R"({"keys": {"sniper": "M", "gun": "G", "sniper": "N"}})",
                     {R"(keys.sniper: given twice; using ["K"])"},
                     [](const settings& s) {
                       // Neither M nor N wins. Picking the first or the last would hide the
                       // mistake, so sniper returns to K.
                       return s.keys_of("gun")[0] == "G" && s.keys_of("sniper")[0] == "K";
                     }},
        refused_case{"section_given_twice",
                     R"({"keys": {"gun": "G"}, "volume": {"master": 0.25}, "keys": {"sniper": "Q"}})",
                     {"keys: given twice; using the defaults of its entries"},
                     [](const settings& s) {
                       // Both keys sections are dropped, so G and Q are lost and the defaults J
                       // and K return. The volume section between them stays.
                       return s.master_volume == 0.25f && s.keys_of("gun")[0] == "J" &&
                              s.keys_of("sniper")[0] == "K";
                     }},
        refused_case{"font_given_twice",
                     R"({"font": "/a.ttf", "window": {"width": 1920}, "font": "/b.ttf"})",
                     {"font: given twice; using \"/usr/share/fonts"},
                     [](const settings& s) {
                       // Neither path is used, and the window section between the two still
                       // counts.
                       return s.window_width == 1920 && s.font == settings::default_font;
                     }},
        refused_case{"nested_too_deep",
                     R"({"dead_zone": {"x": )" + std::string(100, '[') + std::string(100, ']') +
                         R"(, "y": 0.3}})",
                     {"dead_zone.x: nested deeper than 32; using 0.19"},
                     [](const settings& s) {
                       // The reader has to find its way out of all 100 brackets, far past the
                       // limit of 32, to reach y behind them.
                       return s.dead_zone_y == 0.3f && s.dead_zone_x == settings::default_dead_zone;
                     }},
        refused_case{"unknown_entry_forging_a_line", R"({"x\nerror: forged": 1, "font": "/f"})",
                     {"x\\x0aerror: forged: unknown entry, ignored"},
                     [](const settings& s) { return s.font == "/f"; }},
        refused_case{"thousands_of_bad_entries_are_counted",
                     "{" + unknown_entries(1000) + R"("volume": {"master": 0.25}})",
                     {"x0: unknown entry", "x1: unknown", "x10: unknown", "x100: unknown",
                      "x101: unknown", "x102:", "x103:", "x104:", "x105:", "x106:", "x107:",
                      "x108:", "x109:", "x11:", "x110:", "x111:", "x112:", "x113:", "x114:",
                      "x115:", "980 more bad entries not named"},
                     [](const settings& s) { return s.master_volume == 0.25f; }}),
    [](const auto& info) { return info.param.name; });

// What the game prints is what it reads: printing the settings read from a file and reading
// that text again gives the same settings, with no complaint.
TEST(settings, printed_settings_read_back_the_same) {
  // Values that are easy to lose in printing. 1e-50 is too small for a float and becomes 0. 0.9
  // and 8192 are the tops of their ranges, so a value printed slightly too high would be refused
  // on the second reading.
  const std::string files[] = {
      "{}",
      R"({"keys": {"gun": "K"}})",  // the sniper's only key is taken: it has none
      R"({"keys": {"stick_up": ["W", "Up", "w"], "boost": "left shift", "pause": "A"}})",
      R"({"dead_zone": {"x": 0.3, "y": 1e-50}, "volume": {"master": 0.1, "effects": -0.0}})",
      R"({"dead_zone": {"x": 0.9, "y": 0}, "window": {"width": 8192, "height": 240}})",
      R"({"font": "/fonts/"1e400" é中.ttf", "window": {"fullscreen": true}})",
      R"({"volume": {"master": 1e400}, "keys": {"gun": "L", "gun": "M"}})",
  };
  for (const std::string& text : files) {
    // Errors of this first reading do not matter: the last row has two, and the defaults that
    // replace its entries must print correctly too.
    const settings first = parse_settings(text, "a.json").values;
    settings_read again = parse_settings(first.to_json(), "b.json");
    EXPECT_TRUE(again.errors.empty()) << text << "\n" << again.errors[0];
    EXPECT_EQ(again.values.to_json(), first.to_json()) << text;
  }
  // The dead zone is held as a float. Widened to a double and printed in full, 0.19 would read
  // 0.1899999976 and so on.
  EXPECT_THAT(settings().to_json(), HasSubstr(R"("x": 0.19)"));
}

// A file that cannot be opened gives an empty string, which fails against the non-empty texts it
// is compared with.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(settings, first_run_writes_the_defaults_and_a_bad_file_is_never_rewritten) {
  auto dir = e2e::fresh_dir("settings");
  auto file = settings_file(dir.string());
  EXPECT_EQ(file, dir / "settings.json");
  // The "sub" folder does not exist yet, so load_settings must create it as well as the file. A
  // missing file is a normal first start and gives no error.
  settings_read first = load_settings(dir / "sub" / "settings.json");
  EXPECT_TRUE(first.errors.empty());
  EXPECT_EQ(read_all(dir / "sub" / "settings.json"), settings().to_json());

  // 2 is above the volume's limit of 1. The file must stay byte for byte as it was, so that the
  // player's own text is still there to correct.
  const std::string broken = R"({"volume": {"master": 2}})";
  std::ofstream(file) << broken;
  settings_read again = load_settings(file);
  EXPECT_EQ(again.errors.size(), 1u);
  EXPECT_EQ(read_all(file), broken);
}

// Files that are no settings file: each would be read forever, wait for a writer, or fill the
// memory. The defaults are used at once, with the reason.
TEST(settings, refuses_what_is_not_a_settings_file) {
  auto dir = e2e::fresh_dir("settings-files");
  const auto fifo = dir / "pipe.json";
  // Fatal, because without the pipe the load would find no file, write the defaults there and fail
  // its row for an unrelated reason.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = dir / "zero.json";
  std::filesystem::create_symlink("/dev/zero", zero);
  const auto big = dir / "big.json";
  // Sound JSON, so size is the one reason to refuse it: 1048576 letters and 12 bytes around them,
  // just over 1 MiB.
  std::ofstream(big) << "{\"font\": \"" << std::string(1u << 20, 'a') << "\"}";
  struct row {
    std::filesystem::path file;
    const char* message;
  };
  const row rows[] = {
      {dir, "is a directory, not a settings file"},
      {zero, "is not a regular file"},
      {fifo, "is not a regular file"},
      {big, "larger than 1 MiB, too big for a settings file"},
  };
  // Opening a pipe for plain reading waits for a writer, and /dev/zero has no end, so a load that
  // got this wrong would hang here rather than fail.
  for (const row& r : rows) {
    settings_read read = load_settings(r.file);
    ASSERT_EQ(read.errors.size(), 1u) << r.file;
    EXPECT_THAT(read.errors[0], HasSubstr(r.file.string() + ": " + r.message));
    EXPECT_EQ(read.values.to_json(), settings().to_json());
  }
}

// An empty or relative XDG_CONFIG_HOME is passed over for .config under HOME. With neither
// variable set there is no place for the file, and the path is empty.
TEST(settings, file_lives_under_xdg_config_home_or_home) {
  struct env_case {
    const char* xdg;
    const char* home;
    std::filesystem::path expected;
  } cases[] = {
      {"/x/conf", "/home/p", "/x/conf/airfight/settings.json"},
      {"", "/home/p", "/home/p/.config/airfight/settings.json"},
      {"relative", "/home/p", "/home/p/.config/airfight/settings.json"},
      {nullptr, nullptr, ""},
  };
  // Copied into strings because setenv and unsetenv may invalidate what getenv returned.
  std::string saved_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const env_case& c : cases) {
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    // The empty argument means that no directory was given, which brings the environment into
    // play. The check is not fatal, so the variables are put back even after a failed row.
    EXPECT_EQ(settings_file(""), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  saved_xdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  setenv("HOME", saved_home.c_str(), 1);
}

// A width of 99 is below the minimum of 320, so 1280 is printed: the output shows what the game
// uses, not what the file says. A bad entry does not change the exit code.
TEST(settings, settings_command_prints_the_path_and_the_values_in_force) {
  auto dir = e2e::fresh_dir("settings-cmd");
  std::ofstream(dir / "settings.json") << R"({"window": {"width": 99}})";
  e2e::run_result r = e2e::run_airfight("--config-dir " + dir.string() + " settings");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, HasSubstr((dir / "settings.json").string() + "\n{"));
  EXPECT_THAT(r.out, HasSubstr("\"width\": 1280"));
}

TEST(settings, settings_command_prints_values_that_read_back) {
  auto dir = e2e::fresh_dir("settings-cmd-back");
  std::ofstream(dir / "settings.json") << R"({"keys": {"gun": "K"}, "dead_zone": {"x": 0.3}})";
  e2e::run_result r = e2e::run_airfight("--config-dir " + dir.string() + " settings");
  ASSERT_EQ(r.exit_code, 0);
  // Drops the first line, the path. Without any line break, find gives npos, npos + 1 wraps to 0,
  // and the whole output would be kept.
  const std::string printed = r.out.substr(r.out.find('\n') + 1);
  settings_read back = parse_settings(printed, "printed");
  EXPECT_TRUE(back.errors.empty()) << back.errors[0];
  // An exact match, so nothing else may follow the JSON in the output.
  EXPECT_EQ(back.values.to_json(), printed);
}

}  // namespace
}  // namespace af
