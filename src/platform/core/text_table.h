#pragma once
// The player's language for what the overlay shows. In Chinese the labels show what the game
// writes on them; in English a Chinese text shows the English one content gives for it, and
// any text without one (numbers, names, a text content forgot) shows as it is, so no label
// is ever drawn empty. Only drawing asks for the shown text: the labels themselves keep
// what the game wrote, and the game plays the same in either language.
//
// content/text/en.json: { "任务成功!": "Mission complete!", ... }
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace af {

enum class language { zh, en };

class text_table {
 public:
  static constexpr const char* english_file = "text/en.json";

  language current = language::zh;

  // The English texts from JSON text of one object of strings; `origin` names it in the
  // content_error for anything else.
  static text_table parse(const std::string& json_text, const std::string& origin);
  // content_dir/text/en.json; throws content_error when it is missing or broken.
  static text_table load(const std::filesystem::path& content_dir);

  // What a label holding `text` shows in the current language.
  std::string_view shown(std::string_view text) const;
  bool english() const { return current == language::en; }

 private:
  std::unordered_map<std::string, std::string> english_;
};

// "zh" or "en"; nullopt for anything else.
std::optional<language> language_named(std::string_view name);
std::string_view name_of(language l);

}  // namespace af
