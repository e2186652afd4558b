/*
 * Lists the drawn model's fields by name for the describer; colour alone carries a range, 0 to 1.
 */
#include "platform/render/renderer.h"

namespace af {

void renderer::describe(describer<renderer>& d) {
  d.field("mesh", &renderer::mesh)
      .field("colour", &renderer::colour, between(0, 1))
      .field("texture", &renderer::texture)
      .field("texture_offset", &renderer::texture_offset)
      .field("texture_scale", &renderer::texture_scale);
}

}  // namespace af
