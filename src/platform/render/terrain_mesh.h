#pragma once
// The drawn land of a terrain: its grid in the object's own frame (centred, before the object's
// position and scale), one shared vertex per grid point with a smooth normal, coloured by
// height and slope. Its uv counts grid cells, for a tiled detail texture.
#include "platform/physics/physics.h"
#include "platform/render/mesh_data.h"

namespace af {

mesh_data terrain_mesh(const terrain& t);

}  // namespace af
