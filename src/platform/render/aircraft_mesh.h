#pragma once
// The low-poly model of an aircraft recipe: flat-shaded closed parts, the paint in the vertex
// colours (white takes the renderer's colour). The same recipe gives the same bytes.
#include "platform/render/aircraft_recipe.h"
#include "platform/render/mesh_data.h"

namespace af {

mesh_data aircraft_mesh(const aircraft_recipe& recipe);

}  // namespace af
