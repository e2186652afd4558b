#pragma once
// The JSON text of a content file, as every content reader takes it in: scenes and templates,
// aircraft recipes, the English texts. A syntax error, a number beyond a double, a key given
// twice in one object (the parser would keep the last and lose the first without a word) or
// nesting deeper than any content file needs is a content_error naming the file and the place:
//
//   skirmish.json: not valid JSON at /ground#terrain.columns: the key is given twice
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace af {

// The whole text of a content file: a regular file (not a pipe that would never end, nor a
// device) of at most 16 MB, else a content_error naming it.
std::string read_content_file(const std::filesystem::path& file);

nlohmann::json parse_content_json(std::string_view text, const std::string& origin);

// A place in a file as a message shows it: control characters escaped, and only its innermost
// part when it is long.
std::string printable_place(const std::string& where);

}  // namespace af
