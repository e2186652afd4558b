#include "frontend/TranslateText.h"

#include "platform/core/scene_object.h"
#include "platform/ui/ui_label.h"

namespace af {

// At creation, before any component that writes the label starts.
void TranslateText::awake() {
  if (auto* label = object().get_component<ui_label>()) label->text = 中文;
}

}  // namespace af
