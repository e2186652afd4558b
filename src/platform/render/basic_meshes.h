#pragma once
// The shapes every scene can name without a recipe: "box" (unit cube), "sphere" (unit
// diameter), "quad" (unit square in x-y, both faces), "flame" (engine or muzzle flame: base at
// the origin, tip at z = 1, white-hot core to a fading tail for additive drawing),
// "muzzle_flash" (a burst of light from the origin: a star across x-y and petals along z to
// z = 1, fading to nothing at every tip, for additive drawing), "propeller" (three blades of unit diameter in x-y, turning about z), "globe" (a smooth
// sphere of unit diameter mapped for a world texture), "cloud" (puffs on a shell just outside
// the globe, to turn around it) and "arrow" (unit length from the origin along z, for
// direction pointers).
#include <optional>
#include <string_view>

#include "platform/render/mesh_data.h"

namespace af {

std::optional<mesh_data> basic_mesh(std::string_view name);

}  // namespace af
