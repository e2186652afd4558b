#pragma once
// On the panel that offers coins for a video: each time the panel opens, the first text shows
// the coins this video pays and the second what the one after it pays.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class videoCon : public typed_component<videoCon> {
 public:
  static constexpr const char* type_name = "videoCon";
  std::vector<object_ref> txt;  // objects carrying a ui_label

  static void describe(describer<videoCon>& d) { d.field("txt", &videoCon::txt); }

  // At creation when shown from the start, and each time the panel is shown later.
  void awake() override;
  void on_enable() override;

 private:
  void show_reward();
};

}  // namespace af
