#pragma once
// What a device backend holds down on the input service: the keys, pad buttons, fingers and
// mouse button it pressed, so a press is fed once however often the device repeats it, and
// losing the focus lets go of all of it. Fingers get touch ids from 0 up, the lowest free one
// first (the mouse fed as a touch keeps its own).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input_service.h"

namespace af {

class held_inputs {
 public:
  // The key pressed when the window loses the focus: the pause button's.
  static constexpr const char* focus_lost_key = "escape";

  void key(input_service& in, const std::string& name, bool down);
  void button(input_service& in, int n, bool down);
  void release_buttons(input_service& in);
  void mouse(input_service& in, bool down);
  // The touch id of a platform finger; -1 for one not down unless `take`.
  int finger(std::int64_t platform_id, bool take, const input_service& in);
  void finger_lifted(std::int64_t platform_id);
  // Lets go of everything, the stick too when it was off centre, and presses the pause key.
  void focus_lost(input_service& in, bool stick_moved);

 private:
  std::vector<std::string> keys_;
  std::vector<int> buttons_;
  std::vector<std::pair<std::int64_t, int>> fingers_;  // platform id, touch id
  bool mouse_ = false;
};

}  // namespace af
