// Label texts: the menu's number form and the Chinese replacements.
#include <gtest/gtest.h>

#include <string>

#include "frontend/TranslateText.h"
#include "frontend/TranslateTextA.h"
#include "frontend/number_text.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"

namespace af {
namespace {

// Checks how label texts are made: numbers formatted through a table of cases, then stage words
// and captions replaced by language on a test world. The language tests set texts.current and run
// one frame, because a label follows a language switch in the next frame and not at the
// assignment.
struct number_case {
  float value;
  int decimals;
  const char* text;
};

TEST(number_text, fixed_point_rounds_halves_away_from_zero) {
  // 262.5 and 263.5 go to 263 and 264; rounding halves to the even digit would give 262 for the
  // first. 0.25 is exact in binary, so it is a true half at one decimal.
  const number_case cases[] = {{262.5f, 0, "263"},  {263.5f, 0, "264"}, {2.5f, 0, "3"},
                               {4.6125f, 1, "4.6"}, {5.15f, 2, "5.15"}, {5.5f, 2, "5.50"},
                               {0.25f, 1, "0.3"},   {-2.5f, 0, "-3"},   {0, 2, "0.00"},
                               {120, 0, "120"},     {0.04f, 1, "0.0"}};
  for (const number_case& c : cases)
    EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value << " f" << c.decimals;
}

TEST(translate_text_a, replaces_every_stage_word_and_leaves_other_text_alone) {
  EXPECT_EQ(TranslateTextA::translated("STAGE - 3"), "场景 - 3");
  EXPECT_EQ(TranslateTextA::translated("STAGE STAGE"), "场景 场景");
  // The match is case-sensitive.
  EXPECT_EQ(TranslateTextA::translated("Stage - 3"), "Stage - 3");
  // Text already replaced passes through unchanged, so translating it again does no harm.
  EXPECT_EQ(TranslateTextA::translated("场景 - 3"), "场景 - 3");
}

// As the content loader builds it: fields first, then creation.
ui_label* translated_label(test_world& t, const std::string& chinese) {
  t.w.begin_build();
  scene_object* o = t.w.create_object("caption");
  auto* label = o->add_component<ui_label>();
  label->text = "UPGRADE";
  o->add_component<TranslateText>()->中文 = chinese;
  t.w.end_build();
  return label;
}

TEST(translate_text, puts_the_chinese_text_on_its_label_at_creation_and_never_an_empty_one) {
  test_world t;
  EXPECT_EQ(translated_label(t, "升级")->text, "升级");
  EXPECT_EQ(translated_label(t, "")->text, "UPGRADE");
}

TEST(translate_text, in_english_the_label_keeps_its_authored_text_and_a_switch_swaps_them) {
  test_world t;
  t.w.texts.current = language::en;
  ui_label* label = translated_label(t, "升级");
  EXPECT_EQ(label->text, "UPGRADE");
  t.w.texts.current = language::zh;
  t.frames(1);
  EXPECT_EQ(label->text, "升级");
  t.w.texts.current = language::en;
  t.frames(1);
  EXPECT_EQ(label->text, "UPGRADE");
  // This is neither the authored text nor the Chinese one, so the switch has nothing to swap.
  label->text = "SOLD OUT";  // rewritten by the menu: left as it is
  t.w.texts.current = language::zh;
  t.frames(1);
  EXPECT_EQ(label->text, "SOLD OUT");
}

TEST(translate_text_a, in_english_the_stage_word_stays_and_comes_back_from_chinese) {
  test_world t;
  scene_object* o = t.w.create_object("title");
  auto* label = o->add_component<ui_label>();
  o->add_component<TranslateTextA>();
  // The text is set after the component was added, so the component has to look at the label again
  // in a later frame.
  label->text = "STAGE - 3";
  t.w.texts.current = language::en;
  t.frames(1);
  EXPECT_EQ(label->text, "STAGE - 3");
  t.w.texts.current = language::zh;
  t.frames(1);
  EXPECT_EQ(label->text, "场景 - 3");
  t.w.texts.current = language::en;
  t.frames(1);
  EXPECT_EQ(label->text, "STAGE - 3");
}

}  // namespace
}  // namespace af
