#include "platform/core/text_table.h"

#include <nlohmann/json.hpp>

#include "platform/core/content_json.h"
#include "platform/core/content_loader.h"
#include "platform/core/text_excerpt.h"

namespace af {

namespace {
constexpr std::size_t key_excerpt_bytes = 40;
}  // namespace

text_table text_table::parse(const std::string& json_text, const std::string& origin) {
  const nlohmann::json j = parse_content_json(json_text, origin);
  if (!j.is_object()) throw content_error(origin + ": expected one object of texts");
  text_table t;
  for (const auto& [chinese, english] : j.items()) {
    if (!english.is_string())
      throw content_error(origin + ": '" + text_excerpt(chinese, key_excerpt_bytes) +
                          "': expected a text");
    t.english_.emplace(chinese, english.get<std::string>());
  }
  return t;
}

text_table text_table::load(const std::filesystem::path& content_dir) {
  const std::filesystem::path file = content_dir / english_file;
  return parse(read_content_file(file), file.string());
}

std::string_view text_table::shown(std::string_view text) const {
  if (!english()) return text;
  auto it = english_.find(std::string(text));
  return it == english_.end() || it->second.empty() ? text : std::string_view(it->second);
}

std::optional<language> language_named(std::string_view name) {
  if (name == "zh") return language::zh;
  if (name == "en") return language::en;
  return std::nullopt;
}

std::string_view name_of(language l) { return l == language::en ? "en" : "zh"; }

}  // namespace af
