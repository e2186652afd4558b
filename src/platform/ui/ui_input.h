#pragma once
// The overlay's input: a press and release (mouse button or finger) on the same clickable
// picture is a click. The click goes to the topmost shown clickable picture under the point;
// pictures without an enabled button of some kind (a handler button, a panel switch, a message)
// swallow it. A button's key pressed while its picture is shown clicks it. Switching it off
// (while a full-screen advert shows) drops presses.
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace af {

class ui_image;

class ui_input : public world_system {
 public:
  bool enabled = true;

  void after_input(af::world& w) override;

  // The topmost shown clickable picture containing the point, or nullptr.
  static ui_image* topmost_image(const af::world& w, vec2 point);
  // The click notification: on_click on every enabled component of the object.
  static void click(scene_object& o);

 private:
  // The mouse button presses under this id, apart from every touch.
  static constexpr int mouse_press = -1;

  ui_image* clickable_at(const af::world& w, vec2 point) const;
  void press(const af::world& w, int id, vec2 point);
  void release(const af::world& w, int id, vec2 point, bool ended);
  void click_keyed_buttons(af::world& w) const;

  std::vector<std::pair<int, raw_handle>> presses_;  // touch id or mouse_press, picture pressed
};

}  // namespace af
