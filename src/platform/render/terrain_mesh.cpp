#include "platform/render/terrain_mesh.h"

#include <algorithm>
#include <cstdint>

namespace af {

namespace {

// Land colours, low to high; the renderer's colour multiplies them.
// The floor: fields of grass with patches of sand, then greener as the land rises.
const vec3 grass(0.42f, 0.58f, 0.26f);
const vec3 sand(0.7f, 0.66f, 0.44f);
const vec3 lowland(0.3f, 0.52f, 0.2f);
const vec3 forest(0.2f, 0.4f, 0.17f);
const vec3 rock(0.47f, 0.43f, 0.38f);
const vec3 snow(0.93f, 0.94f, 0.97f);

constexpr float floor_rise = 2.0f;  // world units above the lowest ground
constexpr int patch_cells = 9;      // grid points across a field patch
constexpr float sand_share = 0.3f;  // of the floor
// Shares of the land's height range where forest, rock and snow take over.
constexpr float forest_from = 0.25f, rock_from = 0.6f, snow_from = 0.8f, blend = 0.08f;
// Slopes (1 - normal y) where bare rock shows through, fully from the second.
constexpr float rocky_slope = 0.25f, cliff_slope = 0.45f;
constexpr float speckle = 0.05f;  // brightness wobble per grid point, so fields are not flat
constexpr int tile_cells = 16;    // grid cells across a block

float smooth_step(float from, float to, float x) {
  float t = clamp((x - from) / (to - from), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// 0..1, the same for the same grid point whatever the order of building.
float hash(int i, int j) {
  std::uint32_t h =
      static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float wobble(int i, int j) { return (hash(i, j) * 2 - 1) * speckle; }

// Smooth blobs across the grid: which fields are sandy.
float patch(int i, int j) {
  int ci = i / patch_cells, cj = j / patch_cells;
  float fi = static_cast<float>(i % patch_cells) / patch_cells;
  float fj = static_cast<float>(j % patch_cells) / patch_cells;
  fi = fi * fi * (3 - 2 * fi);
  fj = fj * fj * (3 - 2 * fj);
  float near_row = glm::mix(hash(ci, cj), hash(ci + 1, cj), fi);
  float far_row = glm::mix(hash(ci, cj + 1), hash(ci + 1, cj + 1), fi);
  return glm::mix(near_row, far_row, fj);
}

vec3 land_colour(float above_floor, float share, float slope, float sandy) {
  vec3 floor_colour =
      glm::mix(grass, sand, smooth_step(1 - sand_share, 1 - sand_share + 0.1f, sandy));
  vec3 c = glm::mix(floor_colour, lowland, smooth_step(0, floor_rise, above_floor));
  c = glm::mix(c, forest, smooth_step(forest_from - blend, forest_from + blend, share));
  c = glm::mix(c, rock, smooth_step(rock_from - blend, rock_from + blend, share));
  c = glm::mix(c, rock, smooth_step(rocky_slope, cliff_slope, slope));
  // Snow settles on the tops but slides off the cliffs.
  float snowy = smooth_step(snow_from - blend, snow_from + blend, share) *
                (1 - smooth_step(rocky_slope, cliff_slope, slope));
  return glm::mix(c, snow, snowy);
}

}  // namespace

mesh_data terrain_mesh(const terrain& t) {
  mesh_data m;
  int cols = std::max(t.columns, 2), rows = std::max(t.rows, 2);
  float half_x = static_cast<float>(cols - 1) * t.cell_size * 0.5f;
  float half_z = static_cast<float>(rows - 1) * t.cell_size * 0.5f;
  float floor = t.min_height(), range = t.max_height() - floor;
  auto h = [&](int i, int j) {
    return t.height_of(std::clamp(i, 0, cols - 1), std::clamp(j, 0, rows - 1));
  };
  m.vertices.reserve(static_cast<std::size_t>(cols) * rows);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      float y = h(i, j);
      // Central differences; one-sided at the edges through the clamped look-up.
      float dx = (h(i + 1, j) - h(i - 1, j)) /
                 (static_cast<float>(std::min(i + 1, cols - 1) - std::max(i - 1, 0)) * t.cell_size);
      float dz = (h(i, j + 1) - h(i, j - 1)) /
                 (static_cast<float>(std::min(j + 1, rows - 1) - std::max(j - 1, 0)) * t.cell_size);
      vec3 n = normalized(vec3(-dx, 1, -dz));
      float share = range > 0 ? (y - floor) / range : 0;
      vec3 c = land_colour(y - floor, share, 1 - n.y, patch(i, j)) * (1 + wobble(i, j));
      m.vertices.push_back({vec3(static_cast<float>(i) * t.cell_size - half_x, y,
                                 static_cast<float>(j) * t.cell_size - half_z),
                            n, vec4(glm::clamp(c, vec3(0), vec3(1)), 1),
                            vec2(static_cast<float>(i), static_cast<float>(j))});
    }
  m.indices.reserve(static_cast<std::size_t>(cols - 1) * (rows - 1) * 6);
  for (int tj = 0; tj + 1 < rows; tj += tile_cells)
    for (int ti = 0; ti + 1 < cols; ti += tile_cells)
      for (int j = tj; j < std::min(tj + tile_cells, rows - 1); ++j)
        for (int i = ti; i < std::min(ti + tile_cells, cols - 1); ++i) {
          auto at = [&](int di, int dj) {
            return static_cast<std::uint32_t>((j + dj) * cols + i + di);
          };
          // Counter-clockwise seen from above.
          m.indices.insert(m.indices.end(),
                           {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)});
        }
  return m;
}

std::vector<terrain_tile> terrain_tiles(const terrain& t, const mesh_data& m) {
  int cols = std::max(t.columns, 2), rows = std::max(t.rows, 2);
  std::vector<terrain_tile> tiles;
  std::uint32_t next = 0;
  for (int tj = 0; tj + 1 < rows; tj += tile_cells)
    for (int ti = 0; ti + 1 < cols; ti += tile_cells) {
      int i_end = std::min(ti + tile_cells, cols - 1), j_end = std::min(tj + tile_cells, rows - 1);
      terrain_tile tile;
      tile.first_index = next;
      tile.index_count = static_cast<std::uint32_t>((i_end - ti) * (j_end - tj) * 6);
      tile.low = tile.high = m.vertices[static_cast<std::size_t>(tj * cols + ti)].position;
      for (int j = tj; j <= j_end; ++j)
        for (int i = ti; i <= i_end; ++i) {
          vec3 p = m.vertices[static_cast<std::size_t>(j * cols + i)].position;
          tile.low = glm::min(tile.low, p);
          tile.high = glm::max(tile.high, p);
        }
      next += tile.index_count;
      tiles.push_back(tile);
    }
  return tiles;
}

bool box_out_of_view(const mat4& clip_from_box, vec3 low, vec3 high) {
  // Bits of the six clip planes each corner lies beyond; out when all corners share one.
  unsigned beyond_all = 0x3f;
  for (int c = 0; c < 8; ++c) {
    vec3 p((c & 1) ? high.x : low.x, (c & 2) ? high.y : low.y, (c & 4) ? high.z : low.z);
    vec4 q = clip_from_box * vec4(p, 1);
    unsigned beyond = (q.x < -q.w ? 1u : 0u) | (q.x > q.w ? 2u : 0u) | (q.y < -q.w ? 4u : 0u) |
                      (q.y > q.w ? 8u : 0u) | (q.z < -q.w ? 16u : 0u) | (q.z > q.w ? 32u : 0u);
    beyond_all &= beyond;
    if (!beyond_all) return false;
  }
  return true;
}

}  // namespace af
