#include "platform/core/content_json.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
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
  // A level left keeps its lists for the next one opened at that depth: a file opens thousands.
  void open(bool is_list) {
    if (depth_ >= max_json_depth)
      throw content_error("nested deeper than " + std::to_string(max_json_depth) + " levels");
    if (depth_ == levels_.size()) levels_.emplace_back();
    levels_[depth_++].reset(is_list);
  }

  void key(const std::string& k) {
    level& l = levels_[depth_ - 1];
    l.key = k;
    // The parser keeps the last of two; the first would be lost without a word.
    if (std::find(l.keys.begin(), l.keys.end(), k) != l.keys.end())
      throw content_error("the key is given twice");
    l.keys.push_back(k);
  }

  // A value that is no object or list; `text` for a string.
  void value(const std::string* text) {
    if (depth_ == 0) return;  // a document that is a single value
    level& l = levels_[depth_ - 1];
    if (l.is_list) {
      ++l.index;
      return;
    }
    if (!text) return;
    if (l.key == "name" || (l.key == "template" && l.name.empty())) l.name = *text;
    if (l.key == "type") l.type = *text;
  }

  void close() {
    --depth_;
    if (depth_ > 0 && levels_[depth_ - 1].is_list) ++levels_[depth_ - 1].index;
  }

  std::string where() const {
    std::string out;
    for (std::size_t i = 0; i < depth_; ++i) {
      const level& l = levels_[i];
      const level* next = i + 1 < depth_ ? &levels_[i + 1] : nullptr;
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
    void reset(bool list) {
      is_list = list;
      key.clear();
      index = 0;
      name.clear();
      type.clear();
      keys.clear();
    }
    bool is_list = false;
    std::string key;
    std::size_t index = 0;
    std::string name;               // of an object description, or its template
    std::string type;               // of a component description
    std::vector<std::string> keys;  // few to an object: a scan is the quickest
  };

  static bool holds_descriptions(const std::string& key) {
    return key == "objects" || key == "children" || key == "components";
  }

  std::vector<level> levels_;  // the open ones first
  std::size_t depth_ = 0;
};

// Builds the document as the library's own parser does, telling the position of each step.
class followed_parse {
 public:
  explicit followed_parse(json& result) : dom_(result) {}
  const parse_position& position() const { return position_; }

  bool null() { return plain(dom_.null()); }
  bool boolean(bool v) { return plain(dom_.boolean(v)); }
  bool number_integer(json::number_integer_t v) { return plain(dom_.number_integer(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return plain(dom_.number_unsigned(v)); }
  bool number_float(json::number_float_t v, const json::string_t& text) {
    return plain(dom_.number_float(v, text));
  }
  bool string(json::string_t& v) {
    position_.value(&v);
    return dom_.string(v);
  }
  bool binary(json::binary_t& v) { return plain(dom_.binary(v)); }
  bool start_object(std::size_t n) {
    position_.open(false);
    return dom_.start_object(n);
  }
  bool key(json::string_t& k) {
    position_.key(k);
    return dom_.key(k);
  }
  bool end_object() {
    position_.close();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    position_.open(true);
    return dom_.start_array(n);
  }
  bool end_array() {
    position_.close();
    return dom_.end_array();
  }
  template <class error>
  bool parse_error(std::size_t at, const std::string& token, const error& e) {
    return dom_.parse_error(at, token, e);
  }

 private:
  bool plain(bool went_on) {
    position_.value(nullptr);
    return went_on;
  }

  parse_position position_;
  nlohmann::detail::json_sax_dom_parser<json> dom_;
};

}  // namespace

json parse_content_json(std::string_view text, const std::string& origin) {
  json result;
  followed_parse parse(result);
  std::string what;
  try {
    json::sax_parse(text, &parse);
    return result;
  } catch (const json::exception& e) {
    what = json_message(e);
  } catch (const content_error& e) {
    what = e.what();
  }
  std::string where = printable_place(parse.position().where());
  throw content_error(origin + ": not valid JSON" + (where.empty() ? "" : " at " + where) + ": " +
                      what);
}

}  // namespace af
