#pragma once
// The JSON text of a content file, as every content reader takes it in: scenes and templates,
// aircraft recipes, the English texts. A syntax error, a number beyond a double, a key given
// twice in one object (a reader would keep one and lose the other without a word) or nesting
// deeper than any content file needs is a content_error naming the file and the place:
//
//   skirmish.json: not valid JSON at /ground#terrain.columns: the key is given twice
//
// Scenes and templates are read through json_tree: one pass over the text into one array of
// nodes, strings left in the text where they hold no escapes. Loading a scene reads hundreds of
// kilobytes, and a tree of maps and strings made one allocation at a time cost most of it.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace af {

// The whole text of a content file: a regular file (not a pipe that would never end, nor a
// device) of at most 16 MB, else a content_error naming it.
std::string read_content_file(const std::filesystem::path& file);

class json_tree;

// One value of a json_tree; valid while the tree and its text are.
class json_node {
  enum class kind : std::uint8_t { null, boolean, integer, whole, real, string, array, object };
  // A value and, after it, its whole subtree.
  struct record {
    std::string_view key;   // of an object's member
    std::string_view text;  // of a string
    union {
      bool flag;
      std::int64_t signed_value;
      std::uint64_t unsigned_value;
      double real_value = 0;
    };
    std::uint32_t size = 0;  // items or members
    std::uint32_t span = 1;  // records in the subtree, this one included
    kind type = kind::null;
  };

 public:
  bool is_null() const { return at_->type == kind::null; }
  bool is_boolean() const { return at_->type == kind::boolean; }
  bool is_number() const { return is_integer() || at_->type == kind::real; }
  // Written without fraction or exponent, and within 64 bits.
  bool is_integer() const { return at_->type == kind::integer || at_->type == kind::whole; }
  bool is_string() const { return at_->type == kind::string; }
  bool is_array() const { return at_->type == kind::array; }
  bool is_object() const { return at_->type == kind::object; }

  bool boolean() const { return at_->flag; }
  double number() const;
  std::int64_t integer() const;
  std::string_view text() const { return at_->text; }
  std::size_t size() const { return at_->size; }
  // An object's member by key.
  std::optional<json_node> find(std::string_view key) const;
  // The key a member of an object is stored under.
  std::string_view key() const { return at_->key; }

  // The items or members in order: `for (json_node item : list)`.
  class iterator {
   public:
    explicit iterator(const record* at) : at_(at) {}
    json_node operator*() const { return json_node(at_); }
    iterator& operator++() {
      at_ += at_->span;
      return *this;
    }
    bool operator!=(const iterator& o) const { return at_ != o.at_; }

   private:
    const record* at_;
  };
  iterator begin() const { return iterator(at_ + 1); }
  iterator end() const { return iterator(at_ + at_->span); }

  // The same value in the library's terms, for readers written against it and for messages.
  nlohmann::json to_library() const;

 private:
  friend class json_tree;
  friend class json_reader;
  explicit json_node(const record* at) : at_(at) {}
  const record* at_;
};

// A parsed content file. The text must outlive the tree: strings without escapes point into it.
class json_tree {
 public:
  // Throws content_error naming `origin` and the place.
  json_tree(std::string_view text, const std::string& origin);
  json_tree(const json_tree&) = delete;
  json_tree& operator=(const json_tree&) = delete;
  json_node root() const { return json_node(records_.data()); }

 private:
  friend class json_reader;
  using record = json_node::record;
  std::vector<record> records_;
  std::deque<std::string> unescaped_;  // strings that held escapes; a deque keeps them in place
};

// The library's value, for the readers written against it (recipes, texts).
nlohmann::json parse_content_json(std::string_view text, const std::string& origin);

// A place in a file as a message shows it: control characters escaped, and only its innermost
// part when it is long.
std::string printable_place(const std::string& where);

}  // namespace af
