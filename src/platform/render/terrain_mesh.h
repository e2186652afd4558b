#pragma once
// The drawn land of a terrain: its grid in the object's own frame (centred, before the object's
// position and scale), one shared vertex per grid point with a smooth normal, coloured by
// height and slope. Its uv counts grid cells, for a tiled detail texture.
#include <cstdint>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/render/mesh_data.h"

namespace af {

mesh_data terrain_mesh(const terrain& t);

// A square block of the grid's cells. terrain_mesh lists each block's triangles together, block
// after block in rows, so a block out of view costs one test instead of its triangles.
struct terrain_tile {
  std::uint32_t first_index = 0, index_count = 0;
  vec3 low{0}, high{0};  // its bounds, in the mesh's frame
};
std::vector<terrain_tile> terrain_tiles(const terrain& t, const mesh_data& m);

// True when no part of the box can be on screen: all its corners lie beyond one edge of the
// view. `clip_from_box` takes the box's frame to clip space.
bool box_out_of_view(const mat4& clip_from_box, vec3 low, vec3 high);

}  // namespace af
