/*
 * Lists the text's fields by name for the describer, with ranges for colour and character_size.
 */
#include "platform/render/text_mesh.h"

namespace af {

void text_mesh::describe(describer<text_mesh>& d) {
  d.field("text", &text_mesh::text)
      .field("colour", &text_mesh::colour, between(0, 1))
      .field("character_size", &text_mesh::character_size, between(0, 100));
}

}  // namespace af
