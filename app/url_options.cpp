#include "url_options.h"

#include <optional>

#include "platform/core/text_excerpt.h"

namespace af {

namespace {
struct parameter {
  std::string_view name;
  std::string_view flag;  // empty: handled here
  bool takes_value;
};

constexpr parameter parameters[] = {
    {"scene", "--scene", true},          {"until-scene", "--until-scene", true},
    {"mission", "--mission", true},      {"seed", "--seed", true},
    {"dt", "--dt", true},                {"seconds", "--seconds", true},
    {"plane", "--plane", true},          {"lang", "--language", true},
    {"ad-server", "--ad-server", true},  {"autopilot", "--autopilot", false},
    {"ace", "--ace", false},             {"fps", "--fps", false},
    {"fast", "", false},                 {"input", "", true},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

const parameter* parameter_named(std::string_view name) {
  for (const parameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}
}  // namespace

url_launch parse_url_options(std::string_view query) {
  url_launch l;
  std::vector<std::string> args;
  auto refuse = [&](std::string why) {
    l.parsed.error = std::move(why);
    return l;
  };
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    std::string_view item = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    if (item.empty()) continue;
    const std::size_t equals = item.find('=');
    std::optional<std::string> name = percent_decoded(item.substr(0, equals));
    if (!name) return refuse("a parameter name with a broken %-escape");
    const parameter* p = parameter_named(*name);
    if (!p) return refuse("unknown parameter: " + text_excerpt(*name));
    const bool has_value = equals != std::string_view::npos;
    if (!p->takes_value && has_value) return refuse(*name + ": takes no value");
    if (p->takes_value && !has_value) return refuse(*name + ": needs a value");
    std::optional<std::string> value =
        has_value ? percent_decoded(item.substr(equals + 1)) : std::string();
    if (!value) return refuse(*name + ": a broken %-escape");
    if (*name == "fast")
      l.fast = true;
    else if (*name == "input")
      l.input_lines.push_back(*value);
    else if (p->takes_value)
      args.insert(args.end(), {std::string(p->flag), *value});
    else
      args.emplace_back(p->flag);
  }
  l.parsed = parse_command_line(args);
  if (l.parsed.error.empty() && l.fast && !l.parsed.options.dt_given)
    l.parsed.error = "fast: needs dt, the duration of every frame";
  return l;
}

}  // namespace af
