#pragma once
// Keeps the word "STAGE" out of a label that other components rewrite (the mission screen's
// title): every frame each occurrence becomes "场景". In English the word comes back, so a
// switch of language re-labels the title either way within a frame.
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

  // Every occurrence of `from` in text becomes `to`, case-sensitive.
  static std::string replaced(std::string text, std::string_view from, std::string_view to);
  static std::string translated(std::string text) {
    return replaced(std::move(text), english, chinese);
  }
};

}  // namespace af
