#pragma once
// A drawn model. Headless it only keeps state; the drawing backend generates the named mesh
// ("plane_fighter", "sphere", "box", "quad", "flame", ...) and draws it with this material.
// Its enable flag is the component's enabled().
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

class renderer : public typed_component<renderer> {
 public:
  static constexpr const char* type_name = "renderer";
  std::string mesh = "box";
  vec4 colour{1, 1, 1, 1};
  std::string texture;
  vec2 texture_offset{0, 0};
  vec2 texture_scale{1, 1};

  static void describe(describer<renderer>& d);
};

}  // namespace af
