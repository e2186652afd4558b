#include "settings_document.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/text_excerpt.h"

namespace af {

namespace {
using json = nlohmann::json;

// A number the parser would refuse for being beyond a double, by its place among the
// document's strings once it has been written as one.
struct overflow {
  std::size_t string_index;
  std::string text;
};

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool beyond_double(const std::string& token) {
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size() && std::isinf(v);
}

// The text with every number beyond a double written as an empty string.
std::string with_overflows_as_strings(const std::string& text, std::vector<overflow>& found) {
  std::string out;
  out.reserve(text.size());
  std::size_t strings = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text, i, end - i);
      i = end;
      ++strings;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() && is_number_char(text[end])) ++end;
      const std::string token = text.substr(i, end - i);
      if (beyond_double(token)) {
        found.push_back({strings++, token});
        out += "\"\"";
      } else {
        out += token;
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Builds the document as the plain parser would, refusing members as it goes.
class builder : public nlohmann::json_sax<json> {
 public:
  builder(settings_document& doc, std::vector<overflow> overflows)
      : doc_(doc), overflows_(std::move(overflows)) {}

  bool null() override { return place(nullptr); }
  bool boolean(bool v) override { return place(v); }
  bool number_integer(number_integer_t v) override { return place(v); }
  bool number_unsigned(number_unsigned_t v) override { return place(v); }
  bool number_float(number_float_t v, const string_t&) override { return place(v); }
  bool binary(binary_t&) override { return place(nullptr); }
  bool string(string_t& v) override {
    const std::size_t index = strings_++;
    if (next_overflow_ == overflows_.size() || overflows_[next_overflow_].string_index != index)
      return place(v);
    const std::string& number = overflows_[next_overflow_++].text;
    if (skipped()) return true;
    json* at = put(nullptr);
    refuse(entry_of(at), "the number " + text_excerpt(number) + " is beyond any range");
    return true;
  }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    ++strings_;
    if (skipping_ > 0) return true;
    json& object = *open_.back().value;
    if (!object.contains(k)) {
      next_ = &object[k];
      return true;
    }
    // The first stays, refused; the second is skipped, so nothing refused in the first moves.
    refuse(&object[k], "given twice");
    skip_value_ = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    doc_.error = e.what();
    return false;
  }

 private:
  // Far deeper than settings go; copying or printing a deeper value would recurse too far.
  static constexpr std::size_t max_depth = 32;

  struct frame {
    json* value;  // an open object or list
    json* entry;  // the object member it is, or lies in; null for the root
  };

  // True when the value starting now is not kept (it lies in, or is, a skipped value).
  bool skipped() {
    if (skipping_ > 0) return true;
    if (!skip_value_) return false;
    skip_value_ = false;
    return true;
  }
  json* put(json v) {
    if (open_.empty()) {
      doc_.root = std::move(v);
      return &doc_.root;
    }
    json& top = *open_.back().value;
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *next_ = std::move(v);
    return next_;
  }
  bool place(json v) {
    if (!skipped()) put(std::move(v));
    return true;
  }
  // The member a value just put at `at` belongs to.
  json* entry_of(json* at) const {
    if (open_.empty()) return nullptr;
    return open_.back().value->is_array() ? open_.back().entry : at;
  }
  bool open(json empty) {
    if (skipped()) {
      ++skipping_;
      return true;
    }
    json* at = put(std::move(empty));
    if (open_.size() == max_depth) {
      *at = nullptr;
      refuse(entry_of(at), "nested deeper than " + std::to_string(max_depth));
      skipping_ = 1;
      return true;
    }
    open_.push_back({at, entry_of(at)});
    return true;
  }
  bool close() {
    if (skipping_ > 0)
      --skipping_;
    else
      open_.pop_back();
    return true;
  }
  void refuse(json* entry, const std::string& why) {
    if (entry) doc_.refused.emplace(entry, why);
  }

  settings_document& doc_;
  std::vector<overflow> overflows_;
  std::size_t next_overflow_ = 0;
  std::size_t strings_ = 0;  // keys and string values so far
  std::vector<frame> open_;
  json* next_ = nullptr;     // the member the coming value fills
  bool skip_value_ = false;  // the coming value is the second of a key given twice
  int skipping_ = 0;         // depth within a skipped value
};
}  // namespace

settings_document settings_document::parse(const std::string& text) {
  settings_document doc;
  std::vector<overflow> overflows;
  const std::string readable = with_overflows_as_strings(text, overflows);
  builder b(doc, std::move(overflows));
  if (!json::sax_parse(readable, &b)) doc.root = nullptr;
  return doc;
}

const std::string* settings_document::refusal(const json& member) const {
  auto it = refused.find(&member);
  return it == refused.end() ? nullptr : &it->second;
}

}  // namespace af
