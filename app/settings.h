#pragma once
// The player's settings file, settings.json in the configuration directory: the keys of each
// action, the stick's dead zone per axis, volumes, the window and the font. Created with the
// defaults when absent; a bad entry is reported by name and replaced by its default while the
// rest is kept, and the file itself is never rewritten once it exists. Headless runs read none
// of it, so they play the same on every machine.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace af {

// One control of the battle: the input key the game reads and the keyboard keys that press it.
struct key_action {
  std::string_view name;       // the entry under "keys"
  std::string_view input_key;  // the input service's key name
  std::string_view what;       // for the controls overlay
};

inline constexpr std::array<key_action, 12> key_actions = {{
    {"gun", "j", "machine gun (hold)"},
    {"boost", "space", "boost (hold); tap twice: cobra"},
    {"sniper", "k", "sniper mode on / off"},
    {"shotgun", "l", "shotgun; in sniper mode: fire"},
    {"missile", "i", "missile; in sniper mode: fire"},
    {"view_back", "o", "look back (hold)"},
    {"stick_up", "up", "stick up"},
    {"stick_down", "down", "stick down"},
    {"stick_left", "left", "stick left"},
    {"stick_right", "right", "stick right"},
    {"pause", "escape", "pause"},
    {"controls", "f1", "this list"},
}};

struct settings {
  static constexpr float default_dead_zone = 0.19f;
  static constexpr const char* default_font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // Per key_actions entry, its keyboard keys by their names ("J", "Space", "Left Shift").
  std::array<std::vector<std::string>, key_actions.size()> keys = default_keys();
  float dead_zone_x = default_dead_zone;
  float dead_zone_y = default_dead_zone;
  float master_volume = 1;
  float effects_volume = 1;
  int window_width = 1280;
  int window_height = 720;
  bool fullscreen = false;
  std::string font = default_font;

  static std::array<std::vector<std::string>, key_actions.size()> default_keys();
  const std::vector<std::string>& keys_of(std::string_view action) const;

  // The whole file's text for these values.
  std::string to_json() const;
};

// The keyboard key names a binding may use (case does not matter), in their usual spelling;
// nullopt for anything else.
std::optional<std::string> keyboard_key_name(std::string_view name);
// The keys beyond letters and digits that keyboard_key_name knows.
const std::vector<std::string>& named_keyboard_keys();

struct settings_read {
  settings values;
  std::vector<std::string> errors;  // one line per bad entry, naming it
};

// `origin` names the file in the messages.
settings_read parse_settings(const std::string& text, const std::string& origin);

// DIR/settings.json with a configuration directory given; otherwise under $XDG_CONFIG_HOME
// (or ~/.config) in airfight/. Empty when there is no home to put it in.
std::filesystem::path settings_file(const std::string& config_dir);

// Reads the file, or writes the defaults there first when it does not exist.
settings_read load_settings(const std::filesystem::path& file);

}  // namespace af
