/*
 * Rewrites a page's query as command-line arguments and hands them to parse_command_line, so both
 * ways of launching share one set of rules. Names outside the lists are refused here first, and
 * input lines and the fast switch go straight into the result. The first bad parameter ends the
 * parsing with an error and leaves the options at their defaults.
 */
#include "url_options.h"

#include <array>
#include <optional>

#include "platform/core/text_excerpt.h"

namespace af {

namespace {
// The parameters a page takes: flags of the command line that make sense in a browser.
constexpr std::array valued_flags = {"scene",   "mission", "seed",   "dt",     "seconds",
                                     "until-scene", "plane", "language", "side-a", "side-b",
                                     "ad-server",   "host"};
constexpr std::array bare_flags = {"autopilot", "ace", "fps", "respawn"};
// Read by the page itself, before the game starts.
constexpr const char* page_only = "autostart";

// -1 marks a character that is no hex digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form encoding: '+' is a space, "%XX" a byte; nullopt where a '%' is not followed by two hex
// digits.
std::optional<std::string> decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] != '%') {
      out += s[i];
    } else {
      // Both digits must lie inside the text. A bad first digit makes lo -1 as well, so one test
      // covers all cases. "%2F" gives 2 * 16 + 15 = 47, a slash.
      int hi = i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
      int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
      if (lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  return out;
}

template <std::size_t N>
bool listed(const std::array<const char*, N>& names, const std::string& name) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// "autopilot" and "autopilot=1" both switch it on; "autopilot=0" is an error, not a way to switch
// it off.
bool is_switched_on(const std::string& value) { return value.empty() || value == "1"; }
}  // namespace

url_launch parse_url_query(std::string_view query) {
  url_launch r;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<std::string> args;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Split at the first '=' and before decoding, so an escaped '&' or '=' stays part of its
    // value.
    std::size_t eq = pair.find('=');
    auto name = decoded(pair.substr(0, eq));
    auto value = decoded(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!name || !value) {
      r.error = "bad escape in the address parameter " + text_excerpt(pair);
      return r;
    }
    if (*name == "input") {
      r.input_lines.push_back(*value);
    } else if (*name == "fast" || *name == page_only || listed(bare_flags, *name)) {
      if (!is_switched_on(*value)) {
        r.error = *name + ": takes no value, or 1: " + text_excerpt(*value);
        return r;
      }
      if (*name == "fast")
        r.fast = true;
      else if (*name != page_only)
        args.push_back("--" + *name);
    } else if (listed(valued_flags, *name)) {
      args.push_back("--" + *name);
      // A separate argument, so a value needs no quoting.
      args.push_back(*value);
    } else {
      r.error = "unknown address parameter: " + text_excerpt(*name);
      return r;
    }
  }
  parse_result parsed = parse_command_line(args);
  r.options = parsed.options;
  // The command line's messages name "--dt"; the address names "dt".
  r.error = parsed.error.rfind("--", 0) == 0 ? parsed.error.substr(2) : parsed.error;
  // Checked last so that it does not replace an earlier message.
  if (r.error.empty() && r.fast && !r.options.dt_given)
    r.error = "fast: needs dt, the fixed frame duration";
  return r;
}

}  // namespace af
