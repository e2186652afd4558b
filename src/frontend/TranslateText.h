#pragma once
// Puts the Chinese text set in content on the label of its own object, once, at creation.
#include <string>

#include "platform/core/component.h"

namespace af {

class TranslateText : public typed_component<TranslateText> {
 public:
  static constexpr const char* type_name = "TranslateText";
  std::string 中文;

  static void describe(describer<TranslateText>& d) { d.field("中文", &TranslateText::中文); }

  void awake() override;
};

}  // namespace af
