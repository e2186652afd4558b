#pragma once
// Scene wiring: calls the named method on an object (its own when no target is set) once,
// `delay` seconds of game time after the scene starts, like a timeline event.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class timed_message : public typed_component<timed_message> {
 public:
  static constexpr const char* type_name = "timed_message";
  object_ref target;
  std::string method;
  float delay = 0;

  static void describe(describer<timed_message>& d);
  void start() override;
  void send();
};

}  // namespace af
