#pragma once
// The airfight command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace af {

struct launch_options {
  bool headless = false;
  std::string data_dir;  // empty: the user's data directory
  std::string content_dir;
  std::uint64_t seed = 1;
  double dt = 0.02;
  bool dt_given = false;  // a window measures real frame durations unless --dt fixes them
  bool fullscreen = false;
  bool real_time = false;  // headless frames keep pace with the clock (runs that use the web)
  std::string screenshot;  // PNG of the frame at screenshot_at s of running time, then exit
  std::optional<double> screenshot_at;
  std::string scene = "logo";
  std::optional<double> seconds;
  std::optional<double> report_every;  // seconds of game time between frame-cost reports
  std::string until_scene;
  std::string log_file;
  std::string language;  // "zh" or "en"; empty: the menu's last choice in a window, zh headless
  std::string host = "desktop";  // the Android side: "desktop" logs calls, "demo" answers videos
  std::string ad_server;         // scheme and host of the advert server; empty: the content's
  std::optional<int> mission;    // global mission index, launched as the menu's mission pick does
  bool ace = false;
  std::optional<int> plane;
  bool autopilot = false;
  std::string input_script;
  bool replay = false;            // the input script is a recording (it has a replay header)
  std::string record_file;        // writes an input script that replays this run
  bool mouse_touch = false;       // the mouse acts as one touch
  bool fps = false;               // shows the frame-rate readout
  std::string config_dir;         // empty: $XDG_CONFIG_HOME/airfight or ~/.config/airfight
  bool settings_command = false;  // "airfight settings": print the settings in force
  int side_a = 4;                 // skirmish sides
  int side_b = 4;
  bool respawn = false;  // skirmish aircraft shot down come back
  int soak = 0;          // sorties in a row flown by the autopilot; 0: an ordinary run
  // "airfight store list|get KEY|set KEY VALUE"
  std::vector<std::string> store_command;
  // "airfight store-stress run|check JOURNAL"
  std::vector<std::string> store_stress;
};

struct parse_result {
  launch_options options;
  std::string error;  // one line naming the bad flag or value; empty when fine
  bool help = false;
};

parse_result parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace af
