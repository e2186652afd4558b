#pragma once
// Triangle meshes the drawing backend uploads: generated from recipes, never loaded from
// model files. Left-handed like the scene (y up, z forward, x right); counter-clockwise
// front faces seen from outside.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace af {

struct mesh_vertex {
  vec3 position{0};
  vec3 normal{0, 1, 0};
  // Multiplied by the renderer's colour: white parts take the paint, others keep their own.
  vec4 colour{1, 1, 1, 1};
  vec2 uv{0, 0};
};

struct mesh_data {
  std::vector<mesh_vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

}  // namespace af
