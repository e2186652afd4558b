/*
 * Forwards a click as a message carrying the integer in values.
 */
#include "frontend/ui_message.h"

#include "platform/core/world.h"

namespace af {

void ui_message::on_click() {
  if (!target || func.empty()) return;
  world().send_message(*target, func, message_arg{values});
}

}  // namespace af
