#include "platform/ui/ui_activate_button.h"

#include "platform/core/scene_object.h"

namespace af {

void ui_activate_button::on_click() {
  if (!target) return;
  if (before_switch) before_switch(object(), *target);
  // The hook may have destroyed the panel.
  if (target) target->set_active(state);
}

}  // namespace af
