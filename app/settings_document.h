#pragma once
// The settings file's JSON, read so that one bad entry costs only itself: an entry given twice
// and a number beyond any range are refused where they stand, with the reason, while the rest of
// the document reads as usual. (A plain JSON parse keeps one of two equal keys silently and
// gives up the whole text for one such number.) Cost grows with the text, not its square.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace af {

struct settings_document {
  settings_document() = default;
  // Moved, never copied: `refused` points into `root`'s members.
  settings_document(settings_document&&) = default;
  settings_document(const settings_document&) = delete;

  nlohmann::json root;
  // Object members that are refused, with the reason; a refused member's value is meaningless.
  // A bad value inside a list refuses the member holding the list.
  std::map<const nlohmann::json*, std::string> refused;
  std::string error;  // not JSON at all: why; root is then null

  static settings_document parse(const std::string& text);
  // The reason `member` is refused, or null.
  const std::string* refusal(const nlohmann::json& member) const;
};

}  // namespace af
