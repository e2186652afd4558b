#pragma once
// Keeps the word "STAGE" out of a label that other components rewrite (the mission screen's
// title): every frame each occurrence becomes "场景". In English the word stays.
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace af {

class TranslateTextA : public typed_component<TranslateTextA> {
 public:
  static constexpr const char* type_name = "TranslateTextA";
  static constexpr std::string_view english = "STAGE";
  static constexpr std::string_view chinese = "场景";

  void update() override;

  // Every occurrence, case-sensitive.
  static std::string translated(std::string text);
};

}  // namespace af
