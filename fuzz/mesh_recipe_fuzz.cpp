// Any text as an aircraft recipe (content/meshes/NAME.json): it is refused with a content_error,
// or it parses and builds a model whose every vertex is a finite point. Anything else escaping,
// a crash, or a vertex at infinity is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/content_loader.h"
#include "platform/render/aircraft_mesh.h"
#include "platform/render/aircraft_recipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  af::aircraft_recipe recipe;
  try {
    recipe = af::parse_aircraft_recipe(text, "fuzz.json");
  } catch (const af::content_error&) {
    return 0;
  }
  const af::mesh_data model = af::aircraft_mesh(recipe);
  for (const af::mesh_vertex& v : model.vertices)
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(v.position[i])) std::abort();
  return 0;
}
