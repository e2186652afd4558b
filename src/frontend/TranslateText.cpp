#include "frontend/TranslateText.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_label.h"

namespace af {

// At creation, before any component that writes the label starts. No text keeps the authored
// one: a label is never emptied.
void TranslateText::awake() {
  auto* label = object().get_component<ui_label>();
  if (!label) return;
  authored_ = label->text;
  applied_ = world().texts.current;
  if (applied_ == language::zh && !中文.empty()) label->text = 中文;
}

void TranslateText::update() {
  if (world().texts.current != applied_) apply();
}

// Only a label still showing one of the two texts: another component may have rewritten it.
void TranslateText::apply() {
  applied_ = world().texts.current;
  auto* label = object().get_component<ui_label>();
  if (!label || (label->text != authored_ && label->text != 中文)) return;
  label->text = applied_ == language::zh && !中文.empty() ? 中文 : authored_;
}

}  // namespace af
