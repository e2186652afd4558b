/*
 * Turns content JSON into a map from the game's text to its English one, and looks labels up
 * there. load reads the file and hands it to parse, which returns a whole table or throws. A new
 * table starts in Chinese, so shown passes text through until current changes.
 */
#include "platform/core/text_table.h"

#include "platform/core/content_json.h"
#include "platform/core/content_loader.h"
#include "platform/core/text_excerpt.h"

namespace af {

namespace {
constexpr std::size_t key_excerpt_bytes = 40;
}  // namespace

text_table text_table::parse(const std::string& json_text, const std::string& origin) {
  const json_tree tree(json_text, origin);
  const json_node j = tree.root();
  if (!j.is_object()) throw content_error(origin + ": expected one object of texts");
  text_table t;
  t.english_.reserve(j.size());
  for (json_node english : j) {
    if (!english.is_string())
      throw content_error(origin + ": '" + text_excerpt(english.key(), key_excerpt_bytes) +
                          "': expected a text");
    t.english_.emplace(english.key(), english.text());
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
  // An empty English text counts as none. The view points into the table or at the caller's text,
  // so it must not outlive either.
  return it == english_.end() || it->second.empty() ? text : std::string_view(it->second);
}

std::optional<language> language_named(std::string_view name) {
  if (name == "zh") return language::zh;
  if (name == "en") return language::en;
  return std::nullopt;
}

std::string_view name_of(language l) { return l == language::en ? "en" : "zh"; }

}  // namespace af
