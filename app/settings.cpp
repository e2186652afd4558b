/*
 * Turns the settings file into a settings value plus a list of messages, and values back into
 * text. load_settings writes the defaults when the file is absent, else hands its text to
 * parse_settings. There a settings_document marks the refused members, and a reader walks the
 * sections, replacing a default only with a value that passes its check. Key bindings go through
 * read_bindings instead, since actions compete for the same keys. Refusals are looked up by a
 * member's address, so the document must stay alive, and its sections uncopied, while the reader
 * works.
 */
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/bounded_file.h"
#include "platform/core/char_conv.h"
#include "platform/core/json_excerpt.h"
#include "platform/input/input_service.h"
#include "settings_document.h"

namespace af {

namespace {
constexpr const char* file_name = "settings.json";
constexpr const char* app_dir = "airfight";
constexpr float max_volume = 1;
constexpr int min_window_width = 320;
constexpr int min_window_height = 240;
// 8K on a side: a bigger window would need gigabytes of frame buffers.
constexpr int max_window_side = 8192;
// Far more than any settings file needs; a device or a runaway file is refused, not read.
constexpr std::uintmax_t max_file_bytes = 1u << 20;
// A file of thousands of bad entries names the first ones, then counts the rest.
constexpr std::size_t max_reported_errors = 20;
constexpr std::size_t parse_error_excerpt_bytes = 200;

using json = nlohmann::json;

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// keep a negative char away from tolower, where it would be undefined behaviour.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Built once, on the first call. keyboard_key_name returns entries of this list, so the spelling
// here is the one that ends up in the settings.
const std::vector<std::string>& named_keyboard_keys() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"Space",      "Return",     "Escape",      "Tab",
                                  "Backspace",  "Up",         "Down",        "Left",
                                  "Right",      "Left Shift", "Right Shift", "Left Ctrl",
                                  "Right Ctrl", "Left Alt",   "Right Alt"};
    for (int f = 1; f <= 12; ++f) n.push_back("F" + std::to_string(f));
    return n;
  }();
  return names;
}

namespace {
// Checks entries one at a time against their expected type and range. Each out argument comes in
// holding its default, which stays whenever the entry is absent or refused, so callers have no
// result to test.
class reader {
 public:
  reader(const std::string& origin, const settings_document& doc, std::vector<std::string>& errors)
      : origin_(origin), doc_(doc), errors_(errors) {}

  void bad(const std::string& entry, const std::string& what, const std::string& used) {
    errors_.push_back(origin_ + ": " + entry + ": " + what + "; using " + used);
  }

  // Why the document refused this member, or null.
  const std::string* refusal(const json& member) const { return doc_.refusal(member); }

  // The entry's value; null when it is absent, or refused (which is reported).
  const json* value(const json& section, const char* key, const std::string& entry,
                    const std::string& used) {
    auto it = section.find(key);
    if (it == section.end()) return nullptr;
    // Tested before any type check: a number like 1e999 stands here as null, and only the refusal
    // tells the real reason.
    if (const std::string* why = refusal(*it)) {
      bad(entry, *why, used);
      return nullptr;
    }
    return &*it;
  }

  // A number within [lo, hi]; anything else keeps the default.
  template <class T>
  void number(const json& section, const char* key, const std::string& entry, T lo, T hi, T& out) {
    // Taken before out can change, so a message names the default that stays in force.
    std::ostringstream used;
    used << out;
    const json* v = value(section, key, entry, used.str());
    if (!v) return;
    // The library holds 1280.0 as a float, so an int entry refuses it although its value is whole;
    // a float entry takes both 1 and 1.0.
    const bool whole = std::is_integral_v<T>;
    bool ok = whole ? v->is_number_integer() : v->is_number();
    if (ok) {
      // Compared as a double before narrowing: 4294968576 would wrap to 1280 in a 32-bit int and
      // look valid, but as a double it exceeds 8192 and is reported.
      double d = v->get<double>();
      ok = d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
    }
    if (!ok) {
      std::ostringstream range;
      range << (whole ? "expected a whole number from " : "expected a number from ") << lo << " to "
            << hi << ", got " << json_excerpt(*v);
      bad(entry, range.str(), used.str());
      return;
    }
    out = v->get<T>();
  }

  void boolean(const json& section, const char* key, const std::string& entry, bool& out) {
    const std::string used = out ? "true" : "false";
    const json* v = value(section, key, entry, used);
    if (!v) return;
    if (!v->is_boolean()) {
      bad(entry, "expected true or false, got " + json_excerpt(*v), used);
      return;
    }
    out = v->get<bool>();
  }

  void text(const json& section, const char* key, const std::string& entry, std::string& out) {
    const std::string used = json(out).dump();
    const json* v = value(section, key, entry, used);
    if (!v) return;
    if (!v->is_string() || v->get<std::string>().empty()) {
      bad(entry, "expected a non-empty string, got " + json_excerpt(*v), used);
      return;
    }
    out = v->get<std::string>();
  }

  // One object of named entries; a missing one is fine, another type is reported.
  const json& section(const json& root, const char* key) {
    // Static because a reference to it is returned. Callers find no entry in it, so a bad section
    // costs one message, not one for each entry it should hold.
    static const json empty = json::object();
    auto it = root.find(key);
    if (it == root.end()) return empty;
    std::string why;
    if (const std::string* refused = refusal(*it))
      why = *refused;
    else if (!it->is_object())
      why = "expected an object, got " + json_excerpt(*it);
    else
      return *it;
    errors_.push_back(origin_ + ": " + key + ": " + why + "; using the defaults of its entries");
    return empty;
  }

  // Only reports. A misspelt entry leaves its proper name absent, so that default stands with no
  // second message.
  void unknown_entries(const json& section, const std::string& prefix,
                       const std::vector<std::string_view>& known) {
    for (const auto& [k, v] : section.items())
      if (std::find(known.begin(), known.end(), k) == known.end())
        errors_.push_back(origin_ + ": " + prefix + text_excerpt(k) + ": unknown entry, ignored");
  }

 private:
  const std::string& origin_;
  const settings_document& doc_;
  std::vector<std::string>& errors_;
};

std::string joined(const std::vector<std::string>& keys) { return json(keys).dump(); }

// One action's keys: a name or a list of names, each a keyboard key not taken before.
std::optional<std::vector<std::string>> read_keys(const json& v, std::string& why) {
  // Both forms become one list first, so "J" and ["J"] pass through the same checks.
  std::vector<json> items;
  if (v.is_string())
    items.push_back(v);
  else if (v.is_array())  // an empty list: the action has no key
    items.assign(v.begin(), v.end());
  else {
    why = "expected a key name or a list of them, got " + json_excerpt(v);
    return std::nullopt;
  }
  std::vector<std::string> keys;
  for (const json& item : items) {
    // The listed spelling is kept, so "left shift" is stored as "Left Shift". One bad name drops
    // the whole list, and why describes the first such name.
    auto name = item.is_string() ? keyboard_key_name(item.get<std::string>()) : std::nullopt;
    if (!name) {
      why = "not a keyboard key: " + json_excerpt(item);
      return std::nullopt;
    }
    keys.push_back(*name);
  }
  return keys;
}

// The keys given in the file win over the defaults; a key given twice stays with the first
// action; an action without good keys of its own keeps those of its defaults nobody took.
void read_bindings(reader& r, const json& section, settings& s, std::vector<std::string>& errors,
                   const std::string& origin) {
  std::vector<std::string_view> known;
  for (const key_action& a : key_actions) known.push_back(a.name);
  r.unknown_entries(section, "keys.", known);
  // given holds the accepted lists, why the reasons for refused ones. An action with neither has
  // no entry in the file.
  std::array<std::optional<std::vector<std::string>>, key_actions.size()> given;
  std::array<std::string, key_actions.size()> why;
  std::vector<std::pair<std::string, std::size_t>> taken;  // key, action
  auto owner = [&](const std::string& key) -> std::optional<std::size_t> {
    for (const auto& [k, i] : taken)
      if (same_letters(k, key)) return i;
    return std::nullopt;
  };
  // Goes in key_actions order, not the file's. With gun and sniper both set to "K", gun takes it
  // and sniper is refused; sniper's default is K as well, so the second loop leaves it without a
  // key and reports that.
  for (std::size_t i = 0; i < key_actions.size(); ++i) {
    auto entry = section.find(std::string(key_actions[i].name));
    if (entry == section.end()) continue;
    if (const std::string* refused = r.refusal(*entry)) {
      why[i] = *refused;
      continue;
    }
    given[i] = read_keys(*entry, why[i]);
    if (!given[i]) continue;
    for (const std::string& k : *given[i])
      if (auto o = owner(k)) {
        why[i] = "\"" + k + "\" is already the key of keys." + std::string(key_actions[*o].name);
        given[i].reset();
        break;
      }
    // Claimed only once the whole list has passed, so a refused list keeps none of its keys from
    // later actions.
    if (given[i])
      for (const std::string& k : *given[i]) taken.emplace_back(k, i);
  }
  const auto defaults = settings::default_keys();
  // A second pass, because a default is free only after every entry in the file has made its
  // claim. If the file binds just controls, to "J", gun finds J owned and ends with no key; its
  // why is empty, so nothing is reported.
  for (std::size_t i = 0; i < key_actions.size(); ++i) {
    if (given[i]) {
      s.keys[i] = *given[i];
      continue;
    }
    // keys still holds the defaults from construction, including those another action has taken.
    s.keys[i].clear();
    for (const std::string& k : defaults[i])
      if (!owner(k)) s.keys[i].push_back(k);
    if (!why[i].empty())
      errors.push_back(origin + ": keys." + std::string(key_actions[i].name) + ": " + why[i] +
                       "; using " +
                       (s.keys[i].empty() ? std::string("no key") : joined(s.keys[i])));
  }
}
}  // namespace

// Matched to key_actions by index alone, so a new or moved action needs the same change here.
std::array<std::vector<std::string>, key_actions.size()> settings::default_keys() {
  return {{{"J"},
           {"Space"},
           {"K"},
           {"L"},
           {"I"},
           {"O"},
           {"Up", "W"},
           {"Down", "S"},
           {"Left", "A"},
           {"Right", "D"},
           {"Escape"},
           {"F1"}}};
}

// An unknown action gets a reference to a static empty list, so callers can loop over the result
// without a check.
const std::vector<std::string>& settings::keys_of(std::string_view action) const {
  for (std::size_t i = 0; i < key_actions.size(); ++i)
    if (key_actions[i].name == action) return keys[i];
  static const std::vector<std::string> none;
  return none;
}

namespace {
// The float's shortest text as a JSON number, so 0.19 prints as 0.19 and reads back the same.
nlohmann::ordered_json shortest(float v) {
  // Widened directly to double, 0.19f would print as 0.1899999976158142.
  char text[32];
  auto [end, ec] = af::to_chars(text, text + sizeof text, v);
  return std::strtod(std::string(text, ec == std::errc() ? end : text).c_str(), nullptr);
}
}  // namespace

std::string settings::to_json() const {
  nlohmann::ordered_json j;
  for (std::size_t i = 0; i < key_actions.size(); ++i) {
    const std::string name(key_actions[i].name);
    // No keys are written as [], which read_keys accepts as an action without a key.
    j["keys"][name] =
        keys[i].size() == 1 ? nlohmann::ordered_json(keys[i][0]) : nlohmann::ordered_json(keys[i]);
  }
  j["dead_zone"] = {{"x", shortest(dead_zone_x)}, {"y", shortest(dead_zone_y)}};
  j["volume"] = {{"master", shortest(master_volume)}, {"effects", shortest(effects_volume)}};
  j["window"] = {{"width", window_width}, {"height", window_height}, {"fullscreen", fullscreen}};
  j["font"] = font;
  return j.dump(2) + "\n";
}

std::optional<std::string> keyboard_key_name(std::string_view name) {
  // A letter comes back in upper case, "w" as "W". The names searched below are all longer than
  // one character, so the two steps never compete.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  for (const std::string& n : named_keyboard_keys())
    if (same_letters(n, name)) return n;
  return std::nullopt;
}

settings_read parse_settings(const std::string& text, const std::string& origin) {
  settings_read out;
  const settings_document doc = settings_document::parse(text);
  const json& root = doc.root;
  // This also catches text that failed to parse, whose root is null and whose error is added to
  // the message. Valid JSON of another type, such as [1], has no error to add.
  if (!root.is_object()) {
    std::string why = "not a JSON object";
    if (!doc.error.empty()) why += " (" + text_excerpt(doc.error, parse_error_excerpt_bytes) + ")";
    out.errors.push_back(origin + ": " + why + "; using the defaults of every entry");
    return out;
  }
  settings& s = out.values;
  reader r(origin, doc, out.errors);
  r.unknown_entries(root, "", {"keys", "dead_zone", "volume", "window", "font"});
  read_bindings(r, r.section(root, "keys"), s, out.errors, origin);
  // Held by reference: members of a copy would have other addresses, and their refusals would not
  // be found.
  const json& dz = r.section(root, "dead_zone");
  r.unknown_entries(dz, "dead_zone.", {"x", "y"});
  r.number(dz, "x", "dead_zone.x", 0.0f, input_service::max_dead_zone, s.dead_zone_x);
  r.number(dz, "y", "dead_zone.y", 0.0f, input_service::max_dead_zone, s.dead_zone_y);
  const json& vol = r.section(root, "volume");
  r.unknown_entries(vol, "volume.", {"master", "effects"});
  r.number(vol, "master", "volume.master", 0.0f, max_volume, s.master_volume);
  r.number(vol, "effects", "volume.effects", 0.0f, max_volume, s.effects_volume);
  const json& win = r.section(root, "window");
  r.unknown_entries(win, "window.", {"width", "height", "fullscreen"});
  r.number(win, "width", "window.width", min_window_width, max_window_side, s.window_width);
  r.number(win, "height", "window.height", min_window_height, max_window_side, s.window_height);
  r.boolean(win, "fullscreen", "window.fullscreen", s.fullscreen);
  r.text(root, "font", "font", s.font);
  // With 25 messages, the first 20 stay and a last line counts 5 more, so at most 21 are returned.
  if (out.errors.size() > max_reported_errors) {
    const std::size_t more = out.errors.size() - max_reported_errors;
    out.errors.resize(max_reported_errors);
    out.errors.push_back(origin + ": " + std::to_string(more) + " more bad entries not named");
  }
  return out;
}

std::filesystem::path settings_file(const std::string& config_dir) {
  if (!config_dir.empty()) return std::filesystem::path(config_dir) / file_name;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The XDG rule: a relative path there is to be ignored.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / app_dir / file_name;
  // An empty HOME counts as unset; used as it is, it would give a path relative to the working
  // directory.
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / app_dir / file_name;
  return {};
}

settings_read load_settings(const std::filesystem::path& file) {
  const std::string origin = file.string();
  std::error_code ec;
  // The defaults are written only when the file is known to be absent. If the check itself fails,
  // ec is set and control goes on to the read, so a file that could not be examined is not
  // overwritten.
  if (!std::filesystem::exists(file, ec) && !ec) {
    settings_read out;
    // The result is not tested here: if the directory is still missing, the stream does not open,
    // the write fails and the message below reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream f(file);
    if (!(f << out.values.to_json()))
      out.errors.push_back(origin + ": cannot create the settings file; using the defaults");
    return out;
  }
  std::string error;
  std::optional<std::string> text =
      bounded_file{max_file_bytes, "a settings file"}.read(file, error);
  if (!text) {
    settings_read out;
    out.errors.push_back(origin + ": " + error + "; using the defaults");
    return out;
  }
  return parse_settings(*text, origin);
}

}  // namespace af
