#include "frontend/TranslateText.h"

#include "platform/core/scene_object.h"
#include "platform/ui/ui_label.h"

namespace af {

// At creation, before any component that writes the label starts. No text keeps the authored
// one: a label is never emptied.
void TranslateText::awake() {
  auto* label = object().get_component<ui_label>();
  if (label && !中文.empty()) label->text = 中文;
}

}  // namespace af
