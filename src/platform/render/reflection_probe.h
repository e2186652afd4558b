#pragma once
// Captures the surroundings for shiny surfaces. A scene refreshes it after changing its sky;
// the drawing backend lights from the sky directly, so a capture only counts.
#include "platform/core/component.h"

namespace af {

class reflection_probe : public typed_component<reflection_probe> {
 public:
  static constexpr const char* type_name = "reflection_probe";
  int captures = 0;

  static void describe(describer<reflection_probe>&) {}
  void render_probe();
};

}  // namespace af
