/*
 * Picks the word to look for and its substitute from the current language on every update, so it
 * keeps no state of its own.
 */
#include "frontend/TranslateTextA.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_label.h"

namespace af {

std::string TranslateTextA::replaced(std::string text, std::string_view from,
                                     std::string_view to) {
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void TranslateTextA::update() {
  auto* label = object().get_component<ui_label>();
  if (!label) return;
  const bool english_shown = world().texts.english();
  const std::string_view from = english_shown ? chinese : english;
  if (label->text.find(from) != std::string::npos)
    label->text = replaced(std::move(label->text), from, english_shown ? english : chinese);
}

}  // namespace af
