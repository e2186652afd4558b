/*
 * Checks the text table from two sides. One part loads the game's own content folder and asks for
 * texts in both languages, then walks the scene files to confirm that each Chinese text in them
 * has an English one. The other part parses small JSON strings and compares what comes out, either
 * the texts shown or the wording of the content_error. A table answers for whatever its current
 * language is at that moment, so the language has to be set before a lookup.
 */
#include "platform/core/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/content_loader.h"

namespace af {
namespace {

// One lookup with its expected result in each language. The text is the key as a label holds it.
struct shown_case {
  const char* name;
  const char* text;
  const char* chinese;
  const char* english;
};

// GoogleTest finds this through the type's namespace, so it has to stay beside shown_case. Without
// it a failing case would be listed as the raw bytes of its pointers.
void PrintTo(const shown_case& c, std::ostream* os) { *os << c.name; }

class text_table_shown : public ::testing::TestWithParam<shown_case> {
 protected:
  // Loaded at the first case and then shared, so the files are read once per run. The language set
  // by one case is still set when the next begins, which is why the test writes current before
  // each lookup.
  static text_table& game_texts() {
    static text_table t = text_table::load(AIRFIGHT_CONTENT_DIR);
    return t;
  }
};

// The game's own Chinese texts, a label that keeps its English, and texts with no English,
// which show as they are.
TEST_P(text_table_shown, each_language_shows_its_text_and_a_missing_one_falls_back) {
  text_table& t = game_texts();
  t.current = language::zh;
  EXPECT_EQ(t.shown(GetParam().text), GetParam().chinese);
  t.current = language::en;
  EXPECT_EQ(t.shown(GetParam().text), GetParam().english);
}

// The last argument turns each name into a part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    game_texts, text_table_shown,
    ::testing::Values(
        shown_case{"mission_won", "任务成功!", "任务成功!", "Mission complete!"},
        shown_case{"mission_lost", "任务失败!", "任务失败!", "Mission failed!"},
        shown_case{"tutorial_title", "机枪", "机枪", "Gun"},
        shown_case{"menu_label_authored_in_english", "出击", "出击", "SORTIE"},
        shown_case{"menu_label", "购买", "购买", "Buy"},
        shown_case{"language_button", "切换到 English", "切换到 English", "Switch to 中文"},
        shown_case{"stage_title_keeps_its_english", "STAGE - 3", "STAGE - 3", "STAGE - 3"},
        shown_case{"number", "12345", "12345", "12345"},
        shown_case{"no_english_text", "没有的文字", "没有的文字", "没有的文字"}),
    [](const auto& info) { return std::string(info.param.name); });

bool has_chinese(const std::string& s) {
  // Every CJK ideograph in UTF-8 starts with a lead byte from 0xE4 to 0xE9.
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Plain char may be signed, and then 0xE5 would read as -27 and never reach the range. 出 is E5
    // 87 BA: the first byte matches, and the two after it lie below 0xC0, as all continuation
    // bytes do.
    auto b = static_cast<unsigned char>(c);
    return b >= 0xe4 && b <= 0xe9;
  });
}

// Goes down through objects and arrays and appends in the order met, repeats included. Iterating
// an object gives its values, so Chinese in a key is not collected.
void collect_chinese(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_string() && has_chinese(j.get<std::string>())) out.push_back(j.get<std::string>());
  if (j.is_structured())
    for (const auto& v : j) collect_chinese(v, out);
}

// A Chinese label added to a scene without its English shows Chinese in an English game.
TEST(text_table, every_chinese_text_of_the_scenes_has_an_english_one) {
  text_table t = text_table::load(AIRFIGHT_CONTENT_DIR);
  t.current = language::en;
  for (const char* scene : {"mainbar", "help", "logo", "test", "loading"}) {
    // A scene that can't be opened gives the parser no input, and parse throws: the test fails
    // instead of passing with no texts to check.
    std::ifstream in(std::string(AIRFIGHT_CONTENT_DIR) + "/scenes/" + scene + ".json");
    std::vector<std::string> texts;
    collect_chinese(nlohmann::json::parse(in), texts);
    // A text without English comes back unchanged, so a different result is the sign that a
    // translation exists.
    for (const std::string& text : texts) EXPECT_NE(t.shown(text), text) << scene << ": " << text;
  }
}

TEST(text_table, an_empty_english_text_keeps_the_label_as_it_is) {
  // The filled entry beside the empty one shows that the blank affects only its own label.
  text_table t = text_table::parse(R"({"升级": "", "出击": "SORTIE"})", "test");
  t.current = language::en;
  EXPECT_EQ(t.shown("升级"), "升级");
  EXPECT_EQ(t.shown("出击"), "SORTIE");
}

TEST(text_table, a_broken_file_is_named_with_what_is_wrong) {
  // Returns the error's words, or "no error" when the text was accepted, so that a wrong
  // acceptance shows up in the comparison.
  auto message = [](const std::string& text) {
    try {
      text_table::parse(text, "en.json");
    } catch (const content_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(R"(["a"])"), "en.json: expected one object of texts");
  EXPECT_EQ(message(R"({"up": 3})"), "en.json: 'up': expected a text");
  EXPECT_NE(message("{").find("en.json: not valid JSON"), std::string::npos);
  EXPECT_THROW(text_table::load("/nonexistent"), content_error);
}

struct bad_text_file {
  const char* name;
  const char* text;
  const char* message;  // what the error says after the file's name
};
void PrintTo(const bad_text_file& c, std::ostream* os) { *os << c.name; }

class text_table_bad_file : public ::testing::TestWithParam<bad_text_file> {};

// FAIL returns from the test and does not throw, so the catch below can't swallow it. The file's
// name must open the message, while the row's words may stand anywhere in it.
TEST_P(text_table_bad_file, is_a_content_error_naming_the_file_and_the_text) {
  try {
    text_table::parse(GetParam().text, "text/en.json");
    FAIL() << "accepted";
  } catch (const content_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("text/en.json: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
  }
}

// 1e400 lies beyond the largest double, about 1.8e308. A plain parse would quietly keep one of two
// equal keys. The nested text never closes its brackets, so the depth error has to come on the way
// down, before the input runs out.
INSTANTIATE_TEST_SUITE_P(
    cases, text_table_bad_file,
    ::testing::Values(
        bad_text_file{"number_beyond_a_double", R"({"升级": 1e400})",
                      "not valid JSON at .升级: number overflow parsing '1e400'"},
        bad_text_file{"text_given_twice", R"({"升级": "UPGRADE", "升级": "SORTIE"})",
                      "not valid JSON at .升级: the key is given twice"},
        bad_text_file{"a_list_for_a_text", R"({"升级": ["UPGRADE"]})",
                      "': expected a text"},
        bad_text_file{"nested_beyond_reason", "{\"a\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                              "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                      "nested deeper than 256 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names match by exact case: "EN" is no language, and the answer is an empty optional, not a
// default.
TEST(text_table, language_names) {
  EXPECT_EQ(language_named("zh"), language::zh);
  EXPECT_EQ(language_named("en"), language::en);
  EXPECT_EQ(language_named("EN"), std::nullopt);
  EXPECT_EQ(name_of(language::en), "en");
}

}  // namespace
}  // namespace af
