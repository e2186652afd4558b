#pragma once
// Text drawn in the 3D scene (marker names). Headless it only keeps state.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class text_mesh : public typed_component<text_mesh> {
 public:
  static constexpr const char* type_name = "text_mesh";
  std::string text;
  vec4 colour{1, 1, 1, 1};
  float character_size = 1;  // world units per character height

  static void describe(describer<text_mesh>& d);
};

}  // namespace af
