#pragma once
// A debris piece: thrown out of an explosion with a random push, trails smoke of random
// width and length, falls, and removes itself.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/trail_renderer.h"

namespace af {

class rigid_body;

class smork_trail : public typed_component<smork_trail> {
 public:
  static constexpr const char* type_name = "smork_trail";
  float force = 0;  // the largest push on each axis
  ref<trail_renderer> trailRenderer;

  static void describe(describer<smork_trail>& d);
  void start() override;

 private:
  void shape_trail(trail_renderer& trail);
  void throw_piece(rigid_body& body);
};

}  // namespace af
