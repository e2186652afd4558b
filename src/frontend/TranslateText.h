#pragma once
// Puts the Chinese text set in content on the label of its own object, at creation; in English
// the label keeps its authored text, and a switch of language while the label is shown swaps
// the two.
#include <string>

#include "platform/core/component.h"
#include "platform/core/text_table.h"

namespace af {

class TranslateText : public typed_component<TranslateText> {
 public:
  static constexpr const char* type_name = "TranslateText";
  std::string 中文;

  static void describe(describer<TranslateText>& d) { d.field("中文", &TranslateText::中文); }

  void awake() override;
  void update() override;

 private:
  void apply();

  std::string authored_;
  language applied_ = language::zh;
};

}  // namespace af
