#include "frontend/videoCon.h"

#include "frontend/mainbar_ui.h"
#include "progress/store_keys.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "platform/ui/ui_label.h"

namespace af {

void videoCon::awake() {
  if (active_and_enabled()) show_reward();
}

void videoCon::on_enable() { show_reward(); }

void videoCon::show_reward() {
  const int amount = mainbar_ui::video_reward(world().store->get_int(store_key::video_money));
  for (const object_ref& o : txt)
    if (auto* label = o ? o->get_component<ui_label>() : nullptr)
      label->text = std::to_string(amount);
}

}  // namespace af
