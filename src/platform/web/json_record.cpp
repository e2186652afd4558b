/*
 * Parses the text whole into a tree, refusing deep nesting on the way, then walks the tree along
 * the record's field table and writes each matching value into the record. Values are checked
 * before they are converted, and the walk carries the path of the current value so an error can
 * name it. Both private exceptions end as returned strings in the entry point.
 */
#include "platform/web/json_record.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace af {

namespace {
using json = nlohmann::json;

struct bad_value {
  std::string what;
};

// Replies nest no deeper than this. A deeper one is refused while it is read: a megabyte of
// brackets would otherwise become half a million nested lists before anything looked at it.
constexpr int max_nesting = 16;
struct too_deep {};

bool within_nesting(int depth, json::parse_event_t event, json&) {
  const bool opens =
      event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
  // The parser passes how many lists and objects are already open, 0 for the outermost, so sixteen
  // levels pass and the seventeenth, arriving with depth 16, throws. Returning false would only
  // discard that value and read on.
  if (opens && depth >= max_nesting) throw too_deep{};
  return true;
}

[[noreturn]] void fail(const std::string& where, const char* expected) {
  throw bad_value{where + ": expected " + expected};
}

void read_record(const json& j, const type_description& table, void* record,
                 const std::string& where);

int integer(const json& v, const std::string& where) {
  if (!v.is_number_integer()) fail(where, "a whole number");
  // The parser stores numbers without a minus sign as unsigned, so each signedness has its own
  // range test: 3000000000 fails here, -3000000000 below. 2.0 is stored as a float and has already
  // been refused.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      fail(where, "a 32-bit whole number");
    return static_cast<int>(v.get<std::uint64_t>());
  }
  const auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    fail(where, "a 32-bit whole number");
  return static_cast<int>(n);
}

float number(const json& v, const std::string& where) {
  if (!v.is_number()) fail(where, "a number");
  return v.get<float>();
}

template <class T, class Read>
void read_list(const json& v, void* at, const std::string& where, Read read) {
  if (!v.is_array()) fail(where, "a list");
  // Collected aside and moved in at the end, so a wrong item leaves the record's old list whole. A
  // null item is an error, unlike a null field.
  std::vector<T> items;
  for (std::size_t i = 0; i < v.size(); ++i)
    items.push_back(read(v[i], where + "[" + std::to_string(i) + "]"));
  *static_cast<std::vector<T>*>(at) = std::move(items);
}

bool boolean(const json& v, const std::string& where) {
  if (!v.is_boolean()) fail(where, "true or false");
  return v.get<bool>();
}

std::string text(const json& v, const std::string& where) {
  if (!v.is_string()) fail(where, "text");
  return v.get<std::string>();
}

void read_records(const json& v, void* owner, const field_info& f, const std::string& where) {
  if (!v.is_array()) fail(where, "a list");
  // Sized first because the items are filled in place; a failure at item 2 leaves items 0 and 1
  // already set.
  f.resize_list(owner, v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    read_record(v[i], *f.record, f.list_item(owner, i), where + "[" + std::to_string(i) + "]");
}

// The casts hold only if the table's kind and is_list match the member's real type; nothing here
// can check that.
void read_field(const json& v, void* owner, const field_info& f, const std::string& where) {
  void* at = f.address(owner);
  switch (f.kind) {
    case field_kind::boolean:
      if (f.is_list)
        read_list<bool>(v, at, where, boolean);
      else
        *static_cast<bool*>(at) = boolean(v, where);
      break;
    case field_kind::integer:
      if (f.is_list)
        read_list<int>(v, at, where, integer);
      else
        *static_cast<int*>(at) = integer(v, where);
      break;
    case field_kind::number:
      if (f.is_list)
        read_list<float>(v, at, where, number);
      else
        *static_cast<float*>(at) = number(v, where);
      break;
    case field_kind::text:
      if (f.is_list)
        read_list<std::string>(v, at, where, text);
      else
        *static_cast<std::string*>(at) = text(v, where);
      break;
    case field_kind::record:
      if (f.is_list)
        read_records(v, owner, f, where);
      else
        read_record(v, *f.record, at, where);
      break;
    default:
      fail(where, "a field a reply can set");
  }
}

void read_record(const json& j, const type_description& table, void* record,
                 const std::string& where) {
  if (!j.is_object()) fail(where.empty() ? "the reply" : where, "an object");
  for (const field_info& f : table.fields) {
    auto it = j.find(f.name);
    if (it == j.end() || it->is_null()) continue;
    // The path grows on the way down: a bad `name` in item 2 of `rows` is reported as
    // rows[2].name.
    read_field(*it, record, f, where.empty() ? f.name : where + "." + f.name);
  }
}
}  // namespace

std::string read_json_record(std::string_view text, const type_description& table, void* record) {
  json j;
  try {
    // The final false makes malformed text come back as a discarded value instead of a parser
    // exception.
    j = json::parse(text, within_nesting, false);
  } catch (const too_deep&) {
    return "nested deeper than " + std::to_string(max_nesting) + " levels";
  }
  if (j.is_discarded()) return "not JSON";
  try {
    read_record(j, table, record, "");
  } catch (const bad_value& e) {
    return e.what;
  }
  return {};
}

}  // namespace af
