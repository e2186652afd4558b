#pragma once
// Dresses the menu at start: a random background, a random sky, fog tinted to match that sky
// at a random density, then one refresh of the reflection probe.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/reflection_probe.h"

namespace af {

class back_manager : public typed_component<back_manager> {
 public:
  static constexpr const char* type_name = "back_manager";
  std::vector<object_ref> back_all;  // background templates
  std::vector<object_ref> sky_all;   // sky templates
  std::vector<vec4> fog_color;       // one per sky, in the order of sky_all
  ref<reflection_probe> reflectionprobe;

  static constexpr float min_fog_density = 0.0003f, max_fog_density = 0.0014f;

  static void describe(describer<back_manager>& d) {
    d.field("back_all", &back_manager::back_all)
        .field("sky_all", &back_manager::sky_all)
        .field("fog_color", &back_manager::fog_color)
        .field("reflectionprobe", &back_manager::reflectionprobe);
  }
  void start() override;

 private:
  routine dress();
  // Copies a random template of the list to the origin and sets `chosen` to its index;
  // nothing (and -1) when the list is empty or the chosen template is gone.
  scene_object* copy_one(const std::vector<object_ref>& all, const char* list_name, int& chosen);
};

}  // namespace af
