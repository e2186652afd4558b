#include "frontend/TranslateTextA.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_label.h"

namespace af {

std::string TranslateTextA::translated(std::string text) {
  for (std::size_t at = text.find(english); at != std::string::npos;
       at = text.find(english, at + chinese.size()))
    text.replace(at, english.size(), chinese);
  return text;
}

void TranslateTextA::update() {
  if (world().texts.english()) return;
  auto* label = object().get_component<ui_label>();
  if (label && label->text.find(english) != std::string::npos)
    label->text = translated(std::move(label->text));
}

}  // namespace af
