#include "platform/core/content_json.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

#include "platform/core/content_loader.h"

namespace af {

namespace {
using json = nlohmann::json;

// Scene trees take four levels per level of children, which stop at 64; no other content file
// comes near.
constexpr std::size_t max_json_depth = 256;
constexpr std::size_t max_where_chars = 200;  // the innermost part of a deep path
constexpr std::size_t max_file_bytes = 16 << 20;
}  // namespace

std::string read_content_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw content_error(file.string() + ": cannot be read (no such file)");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw content_error(file.string() + ": cannot be read (" + ec.message() + ")");
  if (size > max_file_bytes)
    throw content_error(file.string() + ": larger than " + std::to_string(max_file_bytes >> 20) +
                        " MB");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw content_error(file.string() + ": cannot be read");
  // In one read: a stream copied through its buffer costs the page a tenth of its start.
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size)))
    throw content_error(file.string() + ": cannot be read");
  return text;
}

std::string printable_place(const std::string& where) {
  std::string out;
  for (unsigned char c : where) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  }
  if (out.size() <= max_where_chars) return out;
  std::size_t from = out.size() - max_where_chars;
  while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xc0) == 0x80) ++from;
  return "..." + out.substr(from);
}

namespace {
// The parser's message without its "[json.exception...] " prefix.
std::string json_message(const json::exception& e) {
  std::string s = e.what();
  auto end = s.find("] ");
  if (end != std::string::npos) s = s.substr(end + 2);
  // It quotes the last token read, which may be a whole long string.
  if (s.size() > max_where_chars) s = s.substr(0, max_where_chars) + "...";
  return s;
}

// Follows the parser through the document, so a failure while parsing can say where it
// happened, in the same terms as the builder's messages ("/HUD/gun#machinegun_sys.damage").
class parse_position {
 public:
  void on_event(json::parse_event_t event, const json& parsed) {
    using ev = json::parse_event_t;
    switch (event) {
      case ev::object_start:
      case ev::array_start:
        if (levels_.size() >= max_json_depth)
          throw content_error("nested deeper than " + std::to_string(max_json_depth) + " levels");
        levels_.push_back(
            {.is_list = event == ev::array_start, .key = {}, .name = {}, .type = {}, .keys = {}});
        break;
      case ev::key: {
        level& l = levels_.back();
        l.key = parsed.get<std::string>();
        // The parser keeps the last of two; the first would be lost without a word.
        if (!l.keys.insert(l.key).second) throw content_error("the key is given twice");
        break;
      }
      case ev::value:
        note_value(parsed);
        break;
      case ev::object_end:
      case ev::array_end:
        levels_.pop_back();
        if (!levels_.empty() && levels_.back().is_list) ++levels_.back().index;
        break;
    }
  }

  std::string where() const {
    std::string out;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      const level& l = levels_[i];
      const level* next = i + 1 < levels_.size() ? &levels_[i + 1] : nullptr;
      if (!l.is_list) {
        bool list_follows = next && next->is_list;
        if (l.key.empty() || (list_follows && holds_descriptions(l.key))) continue;
        out += "." + l.key;
        continue;
      }
      std::string parent_key = i > 0 ? levels_[i - 1].key : "";
      std::string at = "[" + std::to_string(l.index) + "]";
      if (parent_key == "objects" || parent_key == "children")
        out += "/" + (next && !next->name.empty() ? next->name : at);
      else if (parent_key == "components")
        out += "#" + (next && !next->type.empty() ? next->type : at);
      else
        out += at;
    }
    return out;
  }

 private:
  struct level {
    bool is_list;
    std::string key;
    std::size_t index = 0;
    std::string name;  // of an object description, or its template
    std::string type;  // of a component description
    std::set<std::string> keys;
  };

  static bool holds_descriptions(const std::string& key) {
    return key == "objects" || key == "children" || key == "components";
  }

  void note_value(const json& v) {
    if (levels_.empty()) return;  // a document that is a single value
    level& l = levels_.back();
    if (l.is_list) {
      ++l.index;
      return;
    }
    if (!v.is_string()) return;
    if (l.key == "name" || (l.key == "template" && l.name.empty())) l.name = v;
    if (l.key == "type") l.type = v;
  }

  std::vector<level> levels_;
};

}  // namespace

json parse_content_json(std::string_view text, const std::string& origin) {
  parse_position position;
  auto follow = [&](int, json::parse_event_t event, json& parsed) {
    position.on_event(event, parsed);
    return true;
  };
  std::string what;
  try {
    return json::parse(text, follow);
  } catch (const json::exception& e) {
    what = json_message(e);
  } catch (const content_error& e) {
    what = e.what();
  }
  std::string where = printable_place(position.where());
  throw content_error(origin + ": not valid JSON" + (where.empty() ? "" : " at " + where) + ": " +
                      what);
}

}  // namespace af
