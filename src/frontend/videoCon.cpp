/*
 * Writes the coin rewards of the coming videos into the panel's labels, from the stored count of
 * videos.
 */
#include "frontend/videoCon.h"

#include "frontend/mainbar_ui.h"
#include "progress/store_keys.h"
#include "platform/core/math.h"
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
  // With 3 stored, the texts get video_reward(3) and video_reward(4); the saturating sum keeps a
  // huge count from overflowing.
  const int watched = world().store->get_int(store_key::video_money);
  for (std::size_t i = 0; i < txt.size(); ++i)
    if (auto* label = txt[i] ? txt[i]->get_component<ui_label>() : nullptr)
      label->text = std::to_string(mainbar_ui::video_reward(saturating_add(watched, static_cast<int>(i))));
}

}  // namespace af
