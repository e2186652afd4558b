/*
 * Runs texts through the content parser and checks both what it accepts and how it refuses.
 * Accepted texts are also parsed by nlohmann::json and the two results compared; texts in the
 * refusal table must be refused by the library too, and the error must contain the expected words.
 * Two rules are stricter than the library's, on nesting depth and repeated keys, so they have
 * tests of their own. The last test walks the parsed tree through its nodes, without turning it
 * into a library value.
 */
#include "platform/core/content_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/content_loader.h"

namespace af {
namespace {

using ::testing::HasSubstr;

// Gives the parser's message, or an empty string when the text is accepted, so a check for part of
// a message fails on accepted text. Other exceptions pass through and fail the test.
std::string error_of(const std::string& text) {
  try {
    json_tree tree(text, "f.json");
  } catch (const content_error& e) {
    return e.what();
  }
  return "";
}

struct read_case {
  const char* name;
  std::string text;
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

class content_json_reads_as_the_library : public ::testing::TestWithParam<read_case> {};

// Every value reads as the library reads it: the same kinds of number (signed, unsigned,
// fraction), the same doubles bit for bit, the same decoded strings.
TEST_P(content_json_reads_as_the_library, value_kind_and_bits) {
  const nlohmann::json expected = nlohmann::json::parse(GetParam().text);
  const nlohmann::json got = parse_content_json(GetParam().text, "f.json");
  // Covers the value at every depth, but a dump cannot tell a signed 7 from an unsigned one; the
  // type checks below do that for the top value and, in a list, its items.
  EXPECT_EQ(got.dump(), expected.dump());
  ASSERT_EQ(got.type(), expected.type());
  if (expected.is_array())
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(got[i].type(), expected[i].type()) << "item " << i;
      if (expected[i].is_number_float()) {
        EXPECT_EQ(got[i].get<double>(), expected[i].get<double>()) << "item " << i;
      }
    }
}

// The first list steps over both ends of the 64-bit integers: 18446744073709551615 still fits
// unsigned and the next whole number becomes a double; -9223372036854775808 still fits signed and
// one less becomes a double.
INSTANTIATE_TEST_SUITE_P(
    values, content_json_reads_as_the_library,
    ::testing::Values(
        read_case{"whole_numbers_at_the_edges_of_64_bits",
                  "[0, -0, 7, -7, 9223372036854775807, -9223372036854775808, "
                  "18446744073709551615, 18446744073709551616, -9223372036854775809]"},
        read_case{"fractions_and_exponents",
                  "[0.1, 2.5e3, 1E-3, -1.7976931348623157e308, 4.9e-324, 1e-400, 1e10, "
                  "0.30000000000000004, 123456789.123456789]"},
        read_case{"escapes_and_surrogate_pairs",
                  R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "\u0000x", "plain"])"},
        read_case{"utf8_as_written", "[\"升级 \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBF\"]"},
        read_case{"literals_and_nesting",
                  R"({"a": [true, false, null, {}, [], {"b": [[1], {"c": "d"}]}], "e": {}})"},
        read_case{"spaces_of_every_kind_and_a_byte_order_mark",
                  "\xEF\xBB\xBF \t\r\n{ \"k\" :\n[ 1 ,\t2 ] }\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct refused_case {
  const char* name;
  std::string text;
  // Part of the error text, from whichever point matters to the case.
  const char* message;
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

class content_json_refuses : public ::testing::TestWithParam<refused_case> {};

// What the library refuses is refused too, with the place in the builder's terms.
TEST_P(content_json_refuses, what_the_library_refuses) {
  // Guards the table itself: a text the library accepts, such as one with a repeated key, does not
  // belong here.
  EXPECT_FALSE(nlohmann::json::accept(GetParam().text));
  EXPECT_THAT(error_of(GetParam().text), HasSubstr(GetParam().message));
}

std::string nested_lists(int n) { return std::string(n, '[') + std::string(n, ']'); }

// Places use names where there are any: /A#camera.far is field far of component camera on object
// A, and /explo/x.a takes the template's name for a copy without its own. Columns count from 1. In
// {"a": tru} six characters come before the bad word, which gives column 7; when the text ends too
// early the column is one past it, 14 for the 13 characters of {"objects": [.
INSTANTIATE_TEST_SUITE_P(
    texts, content_json_refuses,
    ::testing::Values(
        refused_case{"empty", "", "f.json: not valid JSON: line 1, column 1: the text ends"},
        refused_case{"cut_short", R"({"objects": [)",
                     "f.json: not valid JSON at /[0]: line 1, column 14: the text ends"},
        refused_case{"more_after_the_end", "{} {}", "more after the end of the document"},
        refused_case{"a_bad_literal", R"({"a": tru})", "at .a: line 1, column 7: not a value"},
        refused_case{"a_leading_zero", "[01]", "expected ',' or ']'"},
        refused_case{"a_bare_point", "[1.]", "expected a digit after the decimal point"},
        refused_case{"a_bare_exponent", "[1e+]", "expected a digit in the exponent"},
        refused_case{"a_lone_minus", "[-]", "not a value"},
        refused_case{"a_plus_sign", "[+1]", "not a value"},
        refused_case{"a_trailing_comma", R"({"a": 1,})", "expected a key in quotes"},
        refused_case{"a_missing_colon", R"({"a" 1})", "expected ':' after a key"},
        refused_case{"a_control_character", "[\"a\tb\"]", "a control character in a string"},
        refused_case{"a_bad_escape", R"(["\q"])", "not an escape in a string"},
        refused_case{"short_hex", R"(["\u12"])", "expected four hexadecimal digits"},
        refused_case{"a_lone_low_surrogate", R"(["\udc00"])", "a lone low surrogate"},
        refused_case{"a_lone_high_surrogate", R"(["\ud800x"])", "a high surrogate not followed"},
        refused_case{"an_overlong_slash", "[\"\xC0\xAF\"]", "ill-formed UTF-8"},
        refused_case{"an_encoded_surrogate", "[\"\xED\xA0\x80\"]", "ill-formed UTF-8"},
        refused_case{"beyond_the_last_code_point", "[\"\xF4\x90\x80\x80\"]", "ill-formed UTF-8"},
        refused_case{"a_cut_sequence", "[\"\xE4\xB8\"]", "ill-formed UTF-8"},
        refused_case{"a_lone_continuation_byte", "[\"\x80\"]", "ill-formed UTF-8"},
        refused_case{"the_line_and_column", "{\n  \"a\": [1,\n    2 3]}", "line 3, column 7"},
        refused_case{
            "a_number_beyond_a_double",
            R"({"objects": [{"name": "A", "components": [{"type": "camera", "far": -1e999}]}]})",
            "f.json: not valid JSON at /A#camera.far: number overflow parsing '-1e999'"},
        refused_case{
            "a_copy_named_by_its_template",
            R"({"objects": [{"template": "explo", "children": [{"name": "x", "a": nul}]}]})",
            "at /explo/x.a: line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lists and objects nest as deep as the depth limit and no deeper; the message then names the
// innermost place only.
TEST(content_json, nesting_stops_at_256_levels) {
  EXPECT_NO_THROW(json_tree(nested_lists(256), "f.json"));
  EXPECT_THAT(error_of(nested_lists(257)), HasSubstr("nested deeper than 256 levels"));
  EXPECT_THAT(error_of(nested_lists(257)), HasSubstr("not valid JSON at ..."));
  EXPECT_THAT(error_of(nested_lists(257)), HasSubstr("[0][0]: nested deeper"));
}

// Writes n distinct keys and then one of them again: object_of_keys(3, 1) gives {"k0": 0,"k1":
// 1,"k2": 2,"k1": 0}. repeated_at must be below n for the last key to be a repeat.
std::string object_of_keys(int n, int repeated_at) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  text += "\"k" + std::to_string(repeated_at) + "\": 0}";
  return text;
}

// A key given twice is refused however many keys the object holds, and however far apart the two
// are; an object of many distinct keys reads whole.
TEST(content_json, a_key_given_twice_is_found_among_few_and_many) {
  // The repeat follows directly on its first use in (32, 31) and has 4999 other keys before it in
  // (5000, 0).
  for (const auto& [keys, repeated_at] : {std::pair{3, 1}, {31, 0}, {32, 31}, {5000, 0},
                                          {5000, 4999}}) {
    SCOPED_TRACE(std::to_string(keys) + " keys, repeating k" + std::to_string(repeated_at));
    EXPECT_THAT(error_of(object_of_keys(keys, repeated_at)), HasSubstr("the key is given twice"));
  }
  std::string distinct = object_of_keys(5000, 0);
  // The search from the end finds the repeated key, not the first one, and renaming it leaves 5001
  // distinct keys.
  distinct.replace(distinct.rfind("\"k0\""), 4, "\"kx\"");
  json_tree tree(distinct, "f.json");
  EXPECT_EQ(tree.root().size(), 5001u);
  EXPECT_EQ(tree.root().find("k4999")->integer(), 4999);
}

// Members keep the file's order and each subtree is stepped over whole.
TEST(content_json, walks_members_in_file_order_past_nested_values) {
  // The keys are not in alphabetical order, so a sorted walk would give a, m, z and fail.
  const std::string text =
      R"({"z": [1, {"b": [2, 3], "c": {"d": []}}, "x\n"], "a": {"k": false}, "m": null})";
  json_tree tree(text, "f.json");
  const json_node root = tree.root();
  std::vector<std::string> keys;
  for (json_node member : root) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
  const json_node z = *root.find("z");
  ASSERT_EQ(z.size(), 3u);
  std::vector<json_node> items;
  for (json_node item : z) items.push_back(item);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].integer(), 1);
  EXPECT_EQ(items[1].find("b")->size(), 2u);
  EXPECT_TRUE(items[1].find("c")->find("d")->is_array());
  EXPECT_EQ(items[2].text(), "x\n");
  EXPECT_FALSE(root.find("a")->find("k")->boolean());
  EXPECT_TRUE(root.find("m")->is_null());
  // k exists only inside a: find looks at an object's own members and not deeper.
  EXPECT_FALSE(root.find("k").has_value());
}

}  // namespace
}  // namespace af
