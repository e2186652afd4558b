/*
 * Checks the conversion of a height grid into a mesh, its division into tiles and the view test
 * for a box. Small terrains with known heights go through terrain_mesh, and the resulting
 * positions, normals and colours are compared with expected values. terrain_tiles takes a terrain
 * with its mesh and returns index ranges with bounds. box_out_of_view is tested on its own with a
 * projection matrix.
 */
#include "platform/render/terrain_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "platform/render/mesh_builder.h"

namespace af {
namespace {

// A 5 x 3 grid, 10 apart: a ridge along x = 0 rising to a peak in the middle row.
terrain ridge() {
  terrain t;
  t.columns = 5;
  t.rows = 3;
  t.cell_size = 10;
  t.heights = {0, 0, 20, 0, 0,  //
               0, 5, 60, 5, 0,  //
               0, 0, 20, 0, 0};
  return t;
}

// Vertices are stored row by row, so a grid point's index is row * columns + column: column 2, row
// 1 of the 5 x 3 grid is 7.
const mesh_vertex& at(const mesh_data& m, const terrain& t, int column, int row) {
  return m.vertices[static_cast<std::size_t>(row * t.columns + column)];
}

TEST(terrain_mesh_test, one_vertex_per_grid_point_centred_and_faces_turned_up) {
  terrain t = ridge();
  mesh_data m = terrain_mesh(t);
  ASSERT_EQ(m.vertices.size(), 15u);
  // 4 x 2 cells, two triangles each, three indices per triangle: 48.
  ASSERT_EQ(m.indices.size(), 4u * 2 * 2 * 3);
  // Centred means x = (column - 2) * 10 and z = (row - 1) * 10 here, so the first point is at -20,
  // -10.
  EXPECT_EQ(at(m, t, 0, 0).position, vec3(-20, 0, -10));
  EXPECT_EQ(at(m, t, 2, 1).position, vec3(0, 60, 0));
  EXPECT_EQ(at(m, t, 4, 2).position, vec3(20, 0, 10));
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    ASSERT_LT(m.indices[i + 2], m.vertices.size());
    vec3 n = face_normal(m.vertices[m.indices[i]].position, m.vertices[m.indices[i + 1]].position,
                         m.vertices[m.indices[i + 2]].position);
    EXPECT_GT(n.y, 0) << "triangle " << i / 3 << " faces down";
  }
}

TEST(terrain_mesh_test, normals_are_smooth_and_lean_away_from_the_peak) {
  terrain t = ridge();
  mesh_data m = terrain_mesh(t);
  for (const mesh_vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1, 1e-5f);
  EXPECT_NEAR(at(m, t, 2, 1).normal.x, 0, 1e-6f);  // the top of a symmetric peak is level
  EXPECT_LT(at(m, t, 1, 1).normal.x, -0.5f);       // west flank faces west
  EXPECT_GT(at(m, t, 3, 1).normal.x, 0.5f);
  // Central difference: the slope from the neighbours either side, (60 - 0) over 20 units.
  vec3 expected = normalized(vec3(-3, 1, 0));
  // The ground climbs 3 units per unit of x, so the normal is (-3, 1, 0) before scaling; the rows
  // either side are both at 0, so z stays 0.
  EXPECT_NEAR(glm::dot(at(m, t, 1, 1).normal, expected), 1, 1e-5f);
}

TEST(terrain_mesh_test, colour_goes_from_green_floor_to_rocky_slopes_to_a_white_top) {
  terrain t;
  t.columns = t.rows = 21;
  t.cell_size = 10;
  t.heights.assign(21 * 21, 0);
  // A broad plateau at 100 with a steep step up to it, the floor at 0.
  for (int j = 0; j < 21; ++j)
    for (int i = 12; i < 21; ++i) t.heights[j * 21 + i] = 100;
  mesh_data m = terrain_mesh(t);
  // Column 11 borders the plateau, so its slope is (100 - 0) / 20 = 5; columns 3 and 17 have
  // neighbours at their own height and are level.
  vec4 floor = at(m, t, 3, 10).colour, cliff = at(m, t, 11, 10).colour,
       top = at(m, t, 17, 10).colour;
  EXPECT_GT(floor.g, floor.r);
  EXPECT_GT(floor.g, floor.b);
  EXPECT_GT(top.r, 0.8f);  // snow
  EXPECT_GT(top.b, 0.8f);
  EXPECT_NEAR(cliff.r, cliff.g, 0.1f);  // grey-brown rock, not green
  EXPECT_LT(cliff.r, top.r);
  EXPECT_EQ(floor.a, 1);
}

TEST(terrain_mesh_test, flat_land_is_level_green_and_the_same_every_time) {
  terrain t;
  t.columns = 4;
  t.rows = 6;
  // The heights are not set here, and the mesh is still expected to be level.
  mesh_data a = terrain_mesh(t), b = terrain_mesh(t);
  for (const mesh_vertex& v : a.vertices) {
    EXPECT_EQ(v.normal, vec3(0, 1, 0));
    EXPECT_GT(v.colour.g, v.colour.b);
  }
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  EXPECT_EQ(
      std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(mesh_vertex)),
      0);
}

TEST(terrain_mesh_test, blocks_cover_every_triangle_once_and_bound_their_points) {
  terrain t;
  t.columns = 40;  // 39 x 22 cells: blocks of 16, the last of each row and column cut short
  t.rows = 23;
  t.cell_size = 10;
  t.heights.resize(40 * 23);
  // Heights from 0 to 6 give the tiles' vertical bounds something to hold.
  for (std::size_t k = 0; k < t.heights.size(); ++k) t.heights[k] = static_cast<float>(k % 7);
  mesh_data m = terrain_mesh(t);
  std::vector<terrain_tile> tiles = terrain_tiles(t, m);
  // 39 cells need blocks of 16, 16 and 7, and 22 cells need 16 and 6: 3 x 2 tiles.
  ASSERT_EQ(tiles.size(), 3u * 2);
  std::uint32_t next = 0;
  std::set<std::array<std::uint32_t, 3>> seen;
  for (const terrain_tile& tile : tiles) {
    EXPECT_EQ(tile.first_index, next) << "blocks follow each other";
    next += tile.index_count;
    for (std::uint32_t k = tile.first_index; k < tile.first_index + tile.index_count; k += 3) {
      // Consecutive ranges that end at the last index cover the whole mesh; the set then shows
      // that no index triple occurs twice.
      seen.insert({m.indices[k], m.indices[k + 1], m.indices[k + 2]});
      for (int c = 0; c < 3; ++c) {
        vec3 p = m.vertices[m.indices[k + c]].position;
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, tile.low)) &&
                    glm::all(glm::lessThanEqual(p, tile.high)))
            << "a point outside its block's bounds";
      }
    }
  }
  EXPECT_EQ(next, m.indices.size());
  EXPECT_EQ(seen.size(), m.indices.size() / 3) << "no triangle listed twice";
}

struct view_case {
  const char* name;
  vec3 low, high;
  bool out;
};

void PrintTo(const view_case& c, std::ostream* os) { *os << c.name; }

struct box_view_test : ::testing::TestWithParam<view_case> {};

// Looking down +z from the origin, 90 degrees across, from 1 to 1000 units.
TEST_P(box_view_test, a_box_is_out_only_when_wholly_beyond_one_edge) {
  const view_case& c = GetParam();
  // At 90 degrees the view reaches as far to either side as it is deep: at depth 50 to 60 a box
  // from x = 80 is wholly outside, one from x = 40 is not.
  mat4 clip = glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 1.0f, 1000.0f);
  EXPECT_EQ(box_out_of_view(clip, c.low, c.high), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    cases, box_view_test,
    ::testing::Values(view_case{"ahead", {-5, -5, 50}, {5, 5, 60}, false},
                      view_case{"behind", {-5, -5, -60}, {5, 5, -50}, true},
                      view_case{"off_to_the_right", {80, -5, 50}, {90, 5, 60}, true},
                      view_case{"across_the_right_edge", {40, -5, 50}, {90, 5, 60}, false},
                      view_case{"beyond_the_far_clip", {-5, -5, 1100}, {5, 5, 1200}, true},
                      view_case{"around_the_eye", {-50, -50, -50}, {50, 50, 50}, false},
                      // Corners beyond different edges, none all beyond one: kept, to be safe.
                      view_case{"spanning_the_view", {-900, -1, 10}, {900, 1, 20}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
