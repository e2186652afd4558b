#pragma once
// The airfight command line.
#include <cstdint>
#include <optional>
#include <string>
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
  // The window's first size and the text font; the settings file may change them.
  int window_width = 1280;
  int window_height = 720;
  std::string font;        // empty: the backend's default (fonts-wqy-microhei)
  std::string screenshot;  // PNG of the frame at game time screenshot_at, then exit
  std::optional<double> screenshot_at;
  std::string scene = "logo";
  std::optional<double> seconds;
  std::string until_scene;
  std::string log_file;
  std::string host = "desktop";  // the Android side: "desktop" logs calls, "demo" answers videos
  std::optional<int> mission;    // global mission index, launched as the menu's mission pick does
  bool ace = false;
  std::optional<int> plane;
  bool autopilot = false;
  std::string input_script;
  int side_a = 4;  // skirmish sides
  int side_b = 4;
  // "airfight store list|get KEY|set KEY VALUE"
  std::vector<std::string> store_command;
};

struct parse_result {
  launch_options options;
  std::string error;  // one line naming the bad flag or value; empty when fine
  bool help = false;
};

parse_result parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace af
