#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/core/random_source.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

namespace af {

namespace {
// Hill footprints and heights, as shares of the land's smaller side and of hill_height.
constexpr float hill_radius_min = 0.04f, hill_radius_max = 0.16f;
constexpr float hill_height_min = 0.3f;
constexpr int min_points = 2;  // a grid needs two points on each side
// Bounds on what a content file may ask for: the grid and its hills are built at load.
constexpr int max_points = 1025;
constexpr int max_hills = 64;
constexpr float min_cell_size = 0.01f;

// The grid points along one side within `reach` of `centre` (measured from the first point),
// with one to spare at each end: a point further out lies beyond the hill's radius however its
// distance rounds, and adds nothing.
std::pair<int, int> points_within(float centre, float reach, float cell_size, int points) {
  const float last = static_cast<float>(points - 1);
  const float first = std::floor((centre - reach) / cell_size) - 1;
  const float end = std::ceil((centre + reach) / cell_size) + 1;
  return {static_cast<int>(std::clamp(first, 0.0f, last)),
          static_cast<int>(std::clamp(end, 0.0f, last))};
}
}  // namespace

void terrain::describe(describer<terrain>& d) {
  d.field("columns", &terrain::columns, between(min_points, max_points))
      .field("rows", &terrain::rows, between(min_points, max_points))
      .field("cell_size", &terrain::cell_size, between(min_cell_size, 1000))
      .field("heights", &terrain::heights)
      .field("hills", &terrain::hills, between(0, max_hills))
      .field("hill_height", &terrain::hill_height, between(0, 10000))
      .field("seed", &terrain::seed);
}

void terrain::awake() {
  if (columns < min_points || rows < min_points) {
    world().log.error("terrain on " + object().name() + ": a grid needs 2 x 2 points");
    columns = std::max(columns, min_points);
    rows = std::max(rows, min_points);
  }
  if (!heights.empty() && heights.size() != static_cast<std::size_t>(columns) * rows) {
    world().log.error("terrain on " + object().name() + ": " + std::to_string(heights.size()) +
                      " heights for a " + std::to_string(columns) + " x " + std::to_string(rows) +
                      " grid; flat instead");
    heights.clear();
  }
  if (heights.empty() && hills > 0) raise_hills();
}

// Smooth round bumps, (1 - d²/r²)² inside radius r, summed where they overlap; each hill visits
// only the points it can reach.
void terrain::raise_hills() {
  heights.assign(static_cast<std::size_t>(columns) * rows, 0);
  random_source rnd(static_cast<std::uint64_t>(seed));
  float half_x = (columns - 1) * cell_size * 0.5f;
  float half_z = (rows - 1) * cell_size * 0.5f;
  float side = 2 * std::min(half_x, half_z);
  for (int k = 0; k < hills; ++k) {
    float cx = rnd.range(-half_x, half_x);
    float cz = rnd.range(-half_z, half_z);
    float radius = side * rnd.range(hill_radius_min, hill_radius_max);
    float height = hill_height * rnd.range(hill_height_min, 1.0f);
    const auto [i0, i1] = points_within(cx + half_x, radius, cell_size, columns);
    const auto [j0, j1] = points_within(cz + half_z, radius, cell_size, rows);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        float dx = i * cell_size - half_x - cx, dz = j * cell_size - half_z - cz;
        float t = (dx * dx + dz * dz) / (radius * radius);
        if (t < 1) heights[j * columns + i] += height * (1 - t) * (1 - t);
      }
  }
}

float terrain::height_of(int column, int row) const {
  if (heights.size() != static_cast<std::size_t>(columns) * rows) return 0;  // flat
  return heights[std::clamp(row, 0, rows - 1) * columns + std::clamp(column, 0, columns - 1)];
}

namespace {
// A grid coordinate within 0..points - 1. NaN (an aircraft flown past every number) fails both
// comparisons and lands on 0, never outside the grid.
float on_grid(float g, int points) {
  return g >= 0 ? std::min(g, static_cast<float>(points - 1)) : 0.0f;
}

// lerp without its clamp, for a t already within 0..1: the same sum.
float blend(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

float terrain::height_at(float x, float z) const {
  vec3 origin = object().position();
  vec3 scale = object().lossy_scale();
  float gx = on_grid((x - origin.x) / (cell_size * scale.x) + (columns - 1) * 0.5f, columns);
  float gz = on_grid((z - origin.z) / (cell_size * scale.z) + (rows - 1) * 0.5f, rows);
  int i = std::min(static_cast<int>(gx), columns - 2);
  int j = std::min(static_cast<int>(gz), rows - 2);
  float fx = gx - i, fz = gz - j;
  if (columns < 2 || rows < 2 || heights.size() != static_cast<std::size_t>(columns) * rows) {
    float near_row = lerp(height_of(i, j), height_of(i + 1, j), fx);
    float far_row = lerp(height_of(i, j + 1), height_of(i + 1, j + 1), fx);
    return origin.y + lerp(near_row, far_row, fz) * scale.y;
  }
  // Inside a full grid the cell's corners are all on it and fx, fz lie within 0..1.
  const float* near_row = &heights[static_cast<std::size_t>(j) * columns + i];
  const float* far_row = near_row + columns;
  return origin.y +
         blend(blend(near_row[0], near_row[1], fx), blend(far_row[0], far_row[1], fx), fz) *
             scale.y;
}

float terrain::min_height() const {
  return heights.empty() ? 0 : *std::min_element(heights.begin(), heights.end());
}

float terrain::max_height() const {
  return heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
}

}  // namespace af
