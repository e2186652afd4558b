/*
 * Reads content files and parses their JSON strictly, into one array where each value's record is
 * followed directly by the records of its subtree. json_tree's constructor runs a json_reader once
 * over the text. The reader appends to the tree's own records and strings, and keeps a stack of
 * open objects and lists for naming the place of a failure. A json_node is then a pointer into
 * that array, and stepping over a value means adding its span. parse_content_json goes the same
 * way and copies the result into the library's type. Failures in reading or parsing leave as
 * content_error.
 */
#include "platform/core/content_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_set>
#include <vector>

#include "platform/core/content_loader.h"

namespace af {

namespace {
// Scene trees take four levels per level of children, which stop at 64; no other content file
// comes near.
constexpr std::size_t max_json_depth = 256;
constexpr std::size_t max_where_chars = 200;  // the innermost part of a deep path
// 16 << 20 is 16777216 bytes. A file of exactly that size is still accepted, and the message
// shifts the value back to print 16.
constexpr std::size_t max_file_bytes = 16 << 20;
}  // namespace

// The checks run from cheap to costly, so that a pipe or an oversized file is turned away before
// it is opened or memory is set aside for it. An empty file is no error here: it gives an empty
// string, which the parser then refuses because it holds no value.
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
  // The size was taken before the file was opened. If the file has shrunk since, the read comes up
  // short, sets the stream's fail state and ends in the error; bytes added since are not read.
  if (!in.read(text.data(), static_cast<std::streamsize>(size)))
    throw content_error(file.string() + ": cannot be read");
  return text;
}

// Escaping comes before measuring, so the limit applies to what is shown. A result of 250 bytes
// loses its first 50 and gets "..." in front. The cut then moves forward past UTF-8 continuation
// bytes (10xxxxxx), so that the kept part does not begin in the middle of a character.
std::string printable_place(const std::string& where) {
  std::string out;
  for (unsigned char c : where) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
      continue;
    }
    char buf[8];
    // Four characters and the terminating zero, such as \x1b for the escape character, fit in the
    // eight bytes.
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  }
  if (out.size() <= max_where_chars) return out;
  std::size_t from = out.size() - max_where_chars;
  while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xc0) == 0x80) ++from;
  return "..." + out.substr(from);
}

// The record's union holds one value at a time, so the type decides which member may be read. Call
// this only where is_number() holds: any other kind falls to the default. Whole numbers beyond
// 2^53 may be rounded on the way to a double.
double json_node::number() const {
  switch (at_->type) {
    case kind::integer:
      return static_cast<double>(at_->signed_value);
    case kind::whole:
      return static_cast<double>(at_->unsigned_value);
    default:
      return at_->real_value;
  }
}

// Negative numbers are stored signed and the others unsigned, so the type picks the member here
// too. It expects is_integer() to hold.
std::int64_t json_node::integer() const {
  return at_->type == kind::whole ? static_cast<std::int64_t>(at_->unsigned_value)
                                  : at_->signed_value;
}

namespace {
// Keys of one object seldom share their first letter: most comparisons end there, before a call.
bool same_key(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}
}  // namespace

// A linear search that steps from member to member by span, so nested values cost nothing to pass.
// A plain value has a span of 1, which makes begin() equal end() and the answer nullopt.
std::optional<json_node> json_node::find(std::string_view key) const {
  for (json_node member : *this)
    if (same_key(member.key(), key)) return member;
  return std::nullopt;
}

// Copies every string and key, so the result does not depend on the tree or its text. It calls
// itself once per level of nesting, which the reader has already limited to max_json_depth.
nlohmann::json json_node::to_library() const {
  switch (at_->type) {
    case kind::null:
      return nullptr;
    case kind::boolean:
      return at_->flag;
    case kind::integer:
      return at_->signed_value;
    case kind::whole:
      return at_->unsigned_value;
    case kind::real:
      return at_->real_value;
    case kind::string:
      return std::string(at_->text);
    case kind::array: {
      nlohmann::json out = nlohmann::json::array();
      for (json_node item : *this) out.push_back(item.to_library());
      return out;
    }
    case kind::object: {
      nlohmann::json out = nlohmann::json::object();
      // emplace would keep the first of two equal keys, but the reader has refused such an object
      // before a tree could exist.
      for (json_node member : *this) out.emplace(std::string(member.key()), member.to_library());
      return out;
    }
  }
  return nullptr;
}

// One pass over the text. It keeps the open objects and lists, so a failure can say where it
// happened in the same terms as the builder's messages ("/HUD/gun#machinegun_sys.damage").
class json_reader {
 public:
  // The reader fills the tree's containers in place and keeps references to them and to the
  // origin, so it must not outlive either.
  json_reader(std::string_view text, json_tree& tree, const std::string& origin)
      : at_(text.data()),
        begin_(text.data()),
        end_(text.data() + text.size()),
        records_(tree.records_),
        unescaped_(tree.unescaped_),
        origin_(origin) {}

  // Exactly one value may stand in the document, with space around it. Text such as "{} {}" parses
  // its first object and then fails on what is left.
  void read() {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (std::string_view(at_, end_ - at_).starts_with(byte_order_mark))
      at_ += byte_order_mark.size();
    skip_space();
    value({});
    skip_space();
    if (at_ != end_) syntax_error("more after the end of the document");
  }

 private:
  using record = json_node::record;
  using kind = json_node::kind;

  // An object or list still being read. The record is held as an index because records_ may move
  // its contents when it grows.
  struct level {
    std::size_t record;
    bool is_list;
    std::string_view key;  // the last one read
    std::size_t index;     // items read
  };

  void value(std::string_view key) {
    if (at_ == end_) syntax_error("the text ends where a value should be");
    // The record is added before any child, which puts a parent directly ahead of its subtree.
    // Children may make the vector reallocate, so object() and list() take the index r and look
    // the record up again each time.
    const std::size_t r = records_.size();
    records_.emplace_back().key = key;
    switch (*at_) {
      case '{':
        return object(r);
      case '[':
        return list(r);
      case '"':
        records_[r].type = kind::string;
        records_[r].text = string_text();
        return;
      case 't':
        records_[r].flag = true;
        records_[r].type = kind::boolean;
        return literal("true");
      case 'f':
        records_[r].flag = false;
        records_[r].type = kind::boolean;
        return literal("false");
      case 'n':
        // A new record already has the type null, so only the word itself needs checking.
        return literal("null");
      default:
        // A reference is fine here, unlike for objects and lists, because reading a number adds no
        // records.
        return number(records_[r]);
    }
  }

  void object(std::size_t r) {
    records_[r].type = kind::object;
    open(r, false);
    ++at_;
    skip_space();
    if (next_is('}')) return close(r);
    std::unordered_set<std::string_view> keys;  // filled only for an object of many keys
    for (;;) {
      // This test also follows each comma, so {"a":1,} is refused: a closing brace is not a key.
      if (at_ == end_ || *at_ != '"') syntax_error("expected a key in quotes");
      const std::string_view key = string_text();
      // Set before the check for duplicates, so that the error names the repeated key as its
      // place.
      levels_.back().key = key;
      if (!first_time(r, key, keys)) fail("the key is given twice");
      skip_space();
      if (!next_is(':')) syntax_error("expected ':' after a key");
      skip_space();
      value(key);
      // Counted only once the member is complete. The scans in has_member and member_text stop at
      // this count, so they never step by the span of a member still open, which is not yet final.
      ++records_[r].size;
      skip_space();
      if (next_is('}')) return close(r);
      if (!next_is(',')) syntax_error("expected ',' or '}'");
      skip_space();
    }
  }

  void list(std::size_t r) {
    records_[r].type = kind::array;
    open(r, true);
    ++at_;
    skip_space();
    if (next_is(']')) return close(r);
    for (;;) {
      // After a comma a value must follow, so [1,] fails here on the closing bracket.
      value({});
      ++records_[r].size;
      ++levels_.back().index;
      skip_space();
      if (next_is(']')) return close(r);
      if (!next_is(',')) syntax_error("expected ',' or ']'");
      skip_space();
    }
  }

  void open(std::size_t r, bool is_list) {
    // The limit also bounds the recursion through value(), object() and list(), so deep nesting
    // gives an error and does not exhaust the stack.
    if (levels_.size() >= max_json_depth)
      fail("nested deeper than " + std::to_string(max_json_depth) + " levels");
    levels_.push_back({r, is_list, {}, 0});
  }

  void close(std::size_t r) {
    // All records added since r belong to this value. For {"a":[1,2]} the array holds the object,
    // the list, 1 and 2: the list at index 1 gets 4 - 1 = 3, and the object at index 0 gets 4.
    records_[r].span = static_cast<std::uint32_t>(records_.size() - r);
    levels_.pop_back();
  }

  // Objects hold a few keys each: a scan of those read is the quickest. A file with thousands of
  // keys in one object would make the scans quadratic, so past a few the keys go into a set.
  bool first_time(std::size_t r, std::string_view key,
                  std::unordered_set<std::string_view>& keys) const {
    constexpr std::uint32_t most_keys_scanned = 32;
    const std::uint32_t read = records_[r].size;
    if (read < most_keys_scanned) return !has_member(r, key);
    // The set is filled once, when the 33rd key arrives and 32 members are complete; from then on
    // a single insert both looks up and records a key. The views in it stay valid, since they
    // point into the text or into strings the deque does not move.
    if (keys.empty()) {
      const record* member = &records_[r] + 1;
      for (std::uint32_t i = 0; i < read; ++i, member += member->span) keys.insert(member->key);
    }
    return keys.insert(key).second;
  }

  bool has_member(std::size_t r, std::string_view key) const {
    const record* member = &records_[r] + 1;
    for (std::uint32_t i = 0; i < records_[r].size; ++i, member += member->span)
      if (same_key(member->key, key)) return true;
    return false;
  }

  bool next_is(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // Pretty-printed files are nearly half indentation: one look-up a byte.
  void skip_space() {
    while (at_ != end_ && byte_kinds[static_cast<unsigned char>(*at_)] == byte_kind::space) ++at_;
  }

  void literal(std::string_view word) {
    // Only the word's own length is compared. In "truex" the word passes, and the stray x fails in
    // the caller, which expects a separator or the end.
    if (std::string_view(at_, end_ - at_).substr(0, word.size()) != word)
      syntax_error("not a value (true, false, null, a number, a string, a list or an object)");
    at_ += word.size();
  }

  void number(record& r) {
    const char* start = at_;
    const bool negative = next_is('-');
    // A leading zero stands alone, as JSON demands: in 012 the number ends after the 0, and the
    // caller fails on the 1.
    if (next_is('0')) {
    } else if (digits() == 0) {
      syntax_error("not a value (true, false, null, a number, a string, a list or an object)");
    }
    bool whole = true;
    if (next_is('.')) {
      whole = false;
      if (digits() == 0) syntax_error("expected a digit after the decimal point");
    }
    if (next_is('e') || next_is('E')) {
      whole = false;
      if (!next_is('+')) next_is('-');
      if (digits() == 0) syntax_error("expected a digit in the exponent");
    }
    // The sign chooses the type, so each gets its full range: negatives down to -2^63, the others
    // up to 2^64 - 1. A number outside it, such as 18446744073709551616, makes from_chars report
    // an error and goes on to be read as a double.
    if (whole && negative && std::from_chars(start, at_, r.signed_value).ec == std::errc{}) {
      r.type = kind::integer;
      return;
    }
    if (whole && !negative && std::from_chars(start, at_, r.unsigned_value).ec == std::errc{}) {
      r.type = kind::whole;
      return;
    }
    r.type = kind::real;
    r.real_value = real_number(start, at_);
  }

  // Beyond 64 bits a whole number is read as a double, like a fraction; beyond a double it is
  // refused (a near-zero one reads as what it rounds to).
  double real_number(const char* start, const char* stop) const {
    const double x = correctly_rounded(start, stop);
    if (!std::isfinite(x)) {
      const std::size_t length = static_cast<std::size_t>(stop - start);
      fail("number overflow parsing '" + std::string(start, std::min(length, max_where_chars)) +
           (length > max_where_chars ? "...'" : "'"));
    }
    return x;
  }

  // The standard library's own reader where it has one for doubles (the browser's has none);
  // strtod, which rounds alike, for the rest and for what lies out of a double's range.
  static double correctly_rounded(const char* start, const char* stop) {
#if defined(__cpp_lib_to_chars)
    double x = 0;
    if (std::from_chars(start, stop, x).ec == std::errc{}) return x;
#endif
    // strtod needs a terminating zero, which the text does not have at this point, hence the copy.
    // It gives infinity for 1e400, which real_number refuses, and zero or a tiny value for 1e-400,
    // which passes.
    return std::strtod(std::string(start, stop).c_str(), nullptr);
  }

  std::size_t digits() {
    const char* start = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return static_cast<std::size_t>(at_ - start);
  }

  // From the opening quote; the text itself when it holds no escapes.
  std::string_view string_text() {
    const char* start = ++at_;
    for (;;) {
      // Most strings are plain ASCII: those bytes need no more than a look.
      while (at_ != end_ && plain_ascii(*at_)) ++at_;
      if (at_ == end_) syntax_error("the text ends inside a string");
      // The length is taken before at_ steps over the closing quote, so the view leaves the quote
      // out.
      if (*at_ == '"') return std::string_view(start, at_++ - start);
      if (*at_ == '\\') return unescaped(start);
      // Reached by bytes that are not marked plain: spaces, control characters and the start of
      // longer UTF-8 characters. It moves on by one character or throws, so the loop always
      // advances.
      check_character();
    }
  }

  static bool plain_ascii(char c) {
    return byte_kinds[static_cast<unsigned char>(c)] == byte_kind::plain;
  }

  // What a byte is to the scans above: JSON's four spaces, or ASCII that a string holds as it is.
  enum class byte_kind : std::uint8_t { other, space, plain };
  static constexpr std::array<byte_kind, 256> byte_kinds = [] {
    std::array<byte_kind, 256> kinds{};
    for (int c = 0x20; c < 0x80; ++c)
      if (c != '"' && c != '\\') kinds[c] = byte_kind::plain;
    // This comes second on purpose: the blank is first marked plain by the loop above and then
    // turned into space, which skip_space relies on. Inside a string a blank therefore takes the
    // slower way through check_character, which accepts it.
    for (char c : {' ', '\n', '\r', '\t'}) kinds[static_cast<unsigned char>(c)] = byte_kind::space;
    return kinds;
  }();

  std::string_view unescaped(const char* start) {
    // Starts with the plain part already scanned, up to the first backslash. The tree's records
    // keep views of this string, so it must stay where it is while later ones are added.
    std::string& out = unescaped_.emplace_back(start, at_ - start);
    for (;;) {
      if (at_ == end_) syntax_error("the text ends inside a string");
      const char c = *at_;
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c != '\\') {
        const char* from = at_;
        check_character();
        out.append(from, at_ - from);
        continue;
      }
      ++at_;
      escape(out);
    }
  }

  // One character of a string, not a quote or backslash: no control character, well-formed
  // UTF-8.
  void check_character() {
    const unsigned char c = static_cast<unsigned char>(*at_);
    if (c < 0x20) syntax_error("a control character in a string (it must be written escaped)");
    ++at_;
    if (c < 0x80) return;
    // The second byte's range, then how many continuation bytes follow it.
    unsigned char low = 0x80, high = 0xBF;
    int more = 0;
    // The first byte sets the length, and a narrowed second byte shuts out forms UTF-8 forbids:
    // after E0 and F0 characters written longer than needed, after ED the surrogates, after F4
    // anything past U+10FFFF. C0, C1 and F5 upwards start no valid character. For E2 82 AC, more
    // is 1: 82 is checked against the second byte's range and AC by the loop.
    if (c >= 0xC2 && c <= 0xDF) {
      more = 0;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 1;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 2;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      syntax_error("ill-formed UTF-8 in a string");
    }
    if (!continuation(low, high)) syntax_error("ill-formed UTF-8 in a string");
    for (int i = 0; i < more; ++i)
      if (!continuation(0x80, 0xBF)) syntax_error("ill-formed UTF-8 in a string");
  }

  bool continuation(unsigned char low, unsigned char high) {
    if (at_ == end_) return false;
    const unsigned char c = static_cast<unsigned char>(*at_);
    if (c < low || c > high) return false;
    ++at_;
    return true;
  }

  void escape(std::string& out) {
    if (at_ == end_) syntax_error("the text ends inside a string");
    const char c = *at_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        return append_utf8(out, code_point());
      default:
        syntax_error("not an escape in a string");
    }
  }

  std::uint32_t code_point() {
    std::uint32_t cp = hex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF) syntax_error("a lone low surrogate in a \\u escape");
    if (cp < 0xD800 || cp > 0xDBFF) return cp;
    if (!next_is('\\') || !next_is('u'))
      syntax_error("a high surrogate not followed by a low one in \\u escapes");
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF)
      syntax_error("a high surrogate not followed by a low one in \\u escapes");
    return 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }

  std::uint32_t hex4() {
    std::uint32_t v = 0;
    // at_ moves only after a digit is accepted, so an error points at the offending character
    // itself.
    for (int i = 0; i < 4; ++i, ++at_) {
      if (at_ == end_) syntax_error("the text ends inside a string");
      const char c = *at_;
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) syntax_error("expected four hexadecimal digits after \\u");
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  }

  // Expects what code_point returns: no surrogates and nothing past U+10FFFF. As an example,
  // 0x20AC takes the three-byte branch and becomes E2 82 AC.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // What the builder would call the place: "/A/B#kind.field[2]".
  std::string where() const {
    std::string out;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      const level& l = levels_[i];
      const level* next = i + 1 < levels_.size() ? &levels_[i + 1] : nullptr;
      if (!l.is_list) {
        // A key such as "objects" is left out once its list is open, because the list's own "/" or
        // "#" stands for it. With a "HUD" object in "objects" and a "gun" component in it, a
        // failure at "damage" reads "/HUD#gun.damage".
        bool list_follows = next && next->is_list;
        if (l.key.empty() || (list_follows && holds_descriptions(l.key))) continue;
        out += ".";
        out += l.key;
        continue;
      }
      const std::string_view parent_key = i > 0 ? levels_[i - 1].key : std::string_view();
      std::string at = "[";
      at += std::to_string(l.index);
      at += ']';
      const std::string_view mark = parent_key == "objects" || parent_key == "children" ? "/"
                                    : parent_key == "components"                        ? "#"
                                                                                        : "";
      std::string_view named;
      if (!mark.empty() && next && !next->is_list)
        named = member_text(next->record, mark == "#" ? "type" : "name");
      if (mark == "/" && named.empty() && next && !next->is_list)
        named = member_text(next->record, "template");
      out += mark;
      out += named.empty() ? std::string_view(at) : named;
    }
    return out;
  }

  static bool holds_descriptions(std::string_view key) {
    return key == "objects" || key == "children" || key == "components";
  }

  // A string member read so far of the open object at `r`.
  std::string_view member_text(std::size_t r, std::string_view key) const {
    const record* member = &records_[r] + 1;
    for (std::uint32_t i = 0; i < records_[r].size; ++i, member += member->span)
      if (member->key == key && member->type == kind::string) return member->text;
    return {};
  }

  [[noreturn]] void syntax_error(const std::string& what) const {
    // Lines are counted only when something fails, by going over the text again, so a good file
    // pays nothing for it. Both numbers start at 1, and the column counts bytes, not characters.
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* p = begin_; p < at_; ++p)
      if (*p == '\n') {
        ++line;
        line_start = p + 1;
      }
    fail("line " + std::to_string(line) + ", column " + std::to_string(at_ - line_start + 1) +
         ": " + what);
  }

  [[noreturn]] void fail(const std::string& what) const {
    // Keys may hold control characters that were written as escapes, so the place is made
    // printable first. It is empty when no key or list has been reached, and then " at " is left
    // out as well.
    const std::string at = printable_place(where());
    throw content_error(origin_ + ": not valid JSON" + (at.empty() ? "" : " at " + at) + ": " +
                        what);
  }

  const char* at_;
  const char* const begin_;
  const char* const end_;
  std::vector<record>& records_;
  std::deque<std::string>& unescaped_;
  const std::string& origin_;
  std::vector<level> levels_;
};

json_tree::json_tree(std::string_view text, const std::string& origin) {
  constexpr std::size_t text_bytes_per_record = 16;  // about what the content files hold
  // An estimate to spare reallocations, not a limit: 160000 bytes of text reserve 10001 records,
  // and the vector grows if there are more. Once the reader is done the array no longer changes,
  // so nodes can point into it.
  records_.reserve(text.size() / text_bytes_per_record + 1);
  json_reader(text, *this, origin).read();
}

nlohmann::json parse_content_json(std::string_view text, const std::string& origin) {
  // The temporary tree lives until the whole expression is evaluated, long enough for the copy to
  // be made.
  return json_tree(text, origin).root().to_library();
}

}  // namespace af
