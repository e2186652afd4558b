#include "platform/ui/ui_button.h"

#include "platform/core/world.h"

namespace af {

void ui_button::awake() {
  if (key.empty() || input_service::is_key_name(key)) return;
  world().log.error("ui_button on '" + object().name() + "': unknown key '" + key +
                    "'; the button has no key");
  key.clear();
}

void ui_button::on_click() {
  if (handler.empty()) return;
  // A target that was set and has since been destroyed is missing, not "own object".
  bool own = target.raw == raw_handle{};
  scene_object* receiver = own ? &object() : target.get();
  if (!receiver) return;
  world().send_message(*receiver, handler, has_arg ? message_arg{arg} : message_arg{});
}

}  // namespace af
