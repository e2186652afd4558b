/*
 * Turns the argument list into launch options, or into an error text naming the first problem
 * found. Plain options are read left to right in one loop, each with its own range check, and can
 * come in any order. The words store, store-stress and settings end the loop at once: the first
 * two take everything after them as their own, so options for them must stand in front. Rules that
 * tie several options together are checked only after the loop, so those three commands never
 * reach them.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/core/char_conv.h"
#include "platform/core/text_excerpt.h"
#include "platform/host/url_opener.h"

namespace af {

namespace {
// Largest count accepted for each side, itself included.
constexpr int max_side = 5000;
// Missions count from 0, so the last one accepted is 71.
constexpr int mission_count = 72;  // six stages of twelve
constexpr int max_plane = 99;
constexpr int max_soak = 1000000;
// Below this a headless run would take days to reach any limit.
constexpr double min_dt = 0.001;
constexpr double max_dt = 1;

// The whole text must be the number: "12x" stops at the x, short of the end, and is refused, as is
// a value the target type cannot hold.
template <class T>
bool parse_number(const std::string& s, T& out) {
  if (s.empty()) return false;
  auto [end, ec] = af::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Used for the limits in messages: %g drops trailing zeros, so 0.001 and 1 print just so, where
// std::to_string would give 0.001000 and 1.000000. Six significant digits fit the buffer easily.
std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The bytes are taken as unsigned char because UTF-8 text has bytes above 0x7f, which a signed
// char would make negative and so count as below the space. A space passes; a tab or line break
// does not.
bool has_control_bytes(const std::string& s) {
  return std::any_of(s.begin(), s.end(),
                     [](unsigned char c) { return c < ' ' || c == 0x7f; });
}

// So that `store list` prints one "KEY VALUE" line per entry that reads back.
bool is_store_key(const std::string& s) {
  return !s.empty() && !has_control_bytes(s) && s.find(' ') == std::string::npos;
}

// Letters, digits, '_' and '-' only, which leaves out dots and slashes. The cast is needed because
// std::isalnum is undefined for negative values.
bool valid_scene_name(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}
}  // namespace

std::string usage_text() {
  return "usage: airfight [--headless] [--data-dir DIR] [--content-dir DIR] [--seed N] [--dt S]\n"
         "                [--scene NAME] [--seconds S] [--until-scene NAME] [--log FILE]\n"
         "                [--host desktop|demo] [--language zh|en] [--ad-server URL]\n"
         "                [--real-time] [--side-a N] [--side-b M] [--respawn] [--furball]\n"
         "                [--mission G] [--ace] [--plane I] [--autopilot] [--input-script FILE]\n"
         "                [--fullscreen] [--fps] [--screenshot FILE --at S]\n"
         "                [--record FILE] [--mouse-touch] [--config-dir DIR] [--report-every S]\n"
         "       airfight --headless --soak N [--seed N] [--seconds S] [--data-dir DIR]\n"
         "       airfight [--data-dir DIR] store list | store get KEY | store set KEY VALUE\n"
         "       airfight [--data-dir DIR] [--seed N] store-stress run|check JOURNAL\n"
         "       airfight [--config-dir DIR] settings\n";
}

// The list must not include the program's name, since the first entry is already read as an
// option. A repeated option overwrites the earlier value. Range checks often store the number even
// when they refuse it, so the options mean nothing until the error is known to be empty.
parse_result parse_command_line(const std::vector<std::string>& args) {
  parse_result r;
  launch_options& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moving i here makes the loop's own step land past the value. The reference a still names the
    // option, so messages stay right. Whatever follows is taken as the value, even another option:
    // "--log --fps" logs to a file called "--fps".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + ": needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // An empty path is refused because an empty string stands for "not given", as the screenshot
    // check at the end reads it.
    auto path = [&](std::string& out) {
      if (!value(out)) return false;
      if (!out.empty()) return true;
      r.error = a + ": needs a path, not an empty value";
      return false;
    };
    std::string v;
    if (a == "store") {
      o.store_command.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      const auto& c = o.store_command;
      // Each size is tested before its words are read, so a bare "store" is refused without
      // touching c[0]. The key and value checks below rely on this shape having passed.
      bool ok = (c.size() == 1 && c[0] == "list") || (c.size() == 2 && c[0] == "get") ||
                (c.size() == 3 && c[0] == "set");
      if (!ok)
        r.error = "store: expected 'list', 'get KEY' or 'set KEY VALUE'";
      else if (c.size() >= 2 && !is_store_key(c[1]))
        r.error = "store: a key is printable text without spaces, not '" + text_excerpt(c[1]) + "'";
      else if (c.size() == 3 && has_control_bytes(c[2]))
        r.error = "store set: a value holds no line breaks or control bytes: '" +
                  text_excerpt(c[2]) + "'";
      return r;
    } else if (a == "store-stress") {
      o.store_stress.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      const auto& c = o.store_stress;
      if (c.size() != 2 || (c[0] != "run" && c[0] != "check") || c[1].empty())
        r.error = "store-stress: expected 'run JOURNAL' or 'check JOURNAL'";
      return r;
    } else if (a == "settings") {
      o.settings_command = true;
      // Options may come before the word but nothing after it.
      if (i + 1 != args.size()) r.error = "settings: takes no arguments";
      return r;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad option later on sets an error alongside the help flag.
      r.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data-dir") {
      if (!path(o.data_dir)) return r;
    } else if (a == "--content-dir") {
      if (!path(o.content_dir)) return r;
    } else if (a == "--log") {
      if (!path(o.log_file)) return r;
    } else if (a == "--seed") {
      if (!value(v)) return r;
      if (!parse_number(v, o.seed)) r.error = "--seed: not a whole number: " + text_excerpt(v);
    } else if (a == "--dt") {
      if (!value(v)) return r;
      // Written as a negated range so that NaN is refused: every comparison with it is false.
      if (!parse_number(v, o.dt) || !(o.dt >= min_dt && o.dt <= max_dt))
        r.error = "--dt: expected seconds from " + number_text(min_dt) + " to " +
                  number_text(max_dt) + ": " + text_excerpt(v);
      o.dt_given = true;
    } else if (a == "--real-time") {
      o.real_time = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--screenshot") {
      if (!path(o.screenshot)) return r;
    } else if (a == "--at") {
      if (!value(v)) return r;
      double s = 0;
      // Zero is allowed. NaN fails the negated comparison, but infinity passes it and needs the
      // separate test.
      if (!parse_number(v, s) || !(s >= 0) || !std::isfinite(s))
        r.error = "--at: expected a time in seconds: " + text_excerpt(v);
      o.screenshot_at = s;
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      double s = 0;
      if (!parse_number(v, s) || !(s >= 0) || !std::isfinite(s))
        r.error = "--seconds: expected a number of seconds: " + text_excerpt(v);
      o.seconds = s;
    } else if (a == "--report-every") {
      if (!value(v)) return r;
      double s = 0;
      // Zero is refused here, unlike for --seconds.
      if (!parse_number(v, s) || !(s > 0) || !std::isfinite(s))
        r.error = "--report-every: expected a number of seconds above 0: " + text_excerpt(v);
      o.report_every = s;
    } else if (a == "--mission") {
      if (!value(v)) return r;
      int g = 0;
      if (!parse_number(v, g) || g < 0 || g >= mission_count)
        r.error = "--mission: expected a mission from 0 to " + std::to_string(mission_count - 1) +
                  ": " + text_excerpt(v);
      o.mission = g;
    } else if (a == "--plane") {
      if (!value(v)) return r;
      int p = 0;
      if (!parse_number(v, p) || p < 0 || p > max_plane)
        r.error = "--plane: expected an aircraft index from 0 to " + std::to_string(max_plane) +
                  ": " + text_excerpt(v);
      o.plane = p;
    } else if (a == "--respawn") {
      o.respawn = true;
    } else if (a == "--furball") {
      o.furball = true;
    } else if (a == "--ace") {
      o.ace = true;
    } else if (a == "--soak") {
      if (!value(v)) return r;
      // Zero is refused because the check after the loop takes a count above 0 to mean a soak was
      // asked for.
      if (!parse_number(v, o.soak) || o.soak < 1 || o.soak > max_soak)
        r.error = "--soak: expected a number of sorties from 1 to " + std::to_string(max_soak) +
                  ": " + text_excerpt(v);
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--input-script") {
      if (!path(o.input_script)) return r;
    } else if (a == "--record") {
      if (!path(o.record_file)) return r;
    } else if (a == "--mouse-touch") {
      o.mouse_touch = true;
    } else if (a == "--fps") {
      o.fps = true;
    } else if (a == "--config-dir") {
      if (!path(o.config_dir)) return r;
    } else if (a == "--ad-server") {
      if (!value(o.ad_server)) return r;
      if (!is_openable_url(o.ad_server, ""))
        r.error = "--ad-server: expected an http or https address: " + text_excerpt(o.ad_server);
    } else if (a == "--host") {
      if (!value(o.host)) return r;
      if (o.host != "desktop" && o.host != "demo")
        r.error = "--host: expected desktop or demo: " + text_excerpt(o.host);
    } else if (a == "--language") {
      if (!value(o.language)) return r;
      if (o.language != "zh" && o.language != "en")
        r.error = "--language: expected zh or en: " + text_excerpt(o.language);
    } else if (a == "--side-a" || a == "--side-b") {
      // Both sides share this branch; the option's name picks the field that receives the count.
      if (!value(v)) return r;
      int n = 0;
      if (!parse_number(v, n) || n < 0 || n > max_side)
        r.error =
            a + ": expected a count from 0 to " + std::to_string(max_side) + ": " + text_excerpt(v);
      (a == "--side-a" ? o.side_a : o.side_b) = n;
    } else if (a == "--scene" || a == "--until-scene") {
      if (!value(v)) return r;
      if (!valid_scene_name(v)) r.error = a + ": not a scene name: " + text_excerpt(v);
      (a == "--scene" ? o.scene : o.until_scene) = v;
    } else {
      // Stray words without dashes end up here too.
      r.error = "unknown option: " + text_excerpt(a);
    }
    // Branches that only set the error rely on this line to stop, so a later option cannot replace
    // the first message.
    if (!r.error.empty()) return r;
  }
  // True when just one of the two was given: a file without a time compares false with true. With
  // both or neither the sides are equal and the check passes.
  if (o.screenshot.empty() != !o.screenshot_at)
    r.error = "--screenshot FILE and --at S go together";
  else if (!o.screenshot.empty() && o.headless)
    r.error = "--screenshot needs a window: leave out --headless";
  else if (o.soak > 0 && !o.headless)
    r.error = "--soak runs headless only: add --headless";
  return r;
}

}  // namespace af
