/*
 * Checks mesh generation and caching by asking a mesh_library for shapes by name. The
 * parameterised tests run on five built-in names plus the stem of each JSON recipe in the content
 * folder, so a new recipe is tested without touching this code. Indices are validated first; then
 * edges are matched between triangles and the signed volume confirms the facing.
 */
#include "platform/render/mesh_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace af {
namespace {

constexpr std::size_t aircraft_triangle_budget = 2000;

// Directory order is unspecified, so the names are sorted to keep the order of the generated tests
// stable between machines.
std::vector<std::string> recipe_names() {
  std::vector<std::string> out;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(AIRFIGHT_CONTENT_DIR) / "meshes"))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> all_mesh_names() {
  std::vector<std::string> out{"box", "sphere", "quad", "flame", "propeller"};
  for (auto& n : recipe_names()) out.push_back(n);
  return out;
}

using edge = std::tuple<float, float, float, float, float, float>;
// A directed edge keyed by positions, not vertex indices: faces with their own normals need their
// own copies of a shared corner. Matching is exact, so neighbouring faces must produce identical
// coordinates there.
edge edge_of(vec3 a, vec3 b) { return {a.x, a.y, a.z, b.x, b.y, b.z}; }

class mesh_shape_test : public ::testing::TestWithParam<std::string> {
 protected:
  log_service log;
  mesh_library library{AIRFIGHT_CONTENT_DIR, log};
};

TEST_P(mesh_shape_test, is_closed_outward_and_consistent) {
  const mesh_data* m = library.find(GetParam());
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->indices.empty());
  ASSERT_EQ(m->indices.size() % 3, 0u);
  EXPECT_LE(m->indices.size() / 3, aircraft_triangle_budget);
  // Stops the test here, since the loops below index the vertices without a check.
  for (std::uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
  // Every edge is walked once each way: no holes, no flipped faces between neighbours.
  std::map<edge, int> edges;
  for (std::size_t t = 0; t < m->indices.size(); t += 3) {
    const mesh_vertex* v[3] = {&m->vertices[m->indices[t]], &m->vertices[m->indices[t + 1]],
                               &m->vertices[m->indices[t + 2]]};
    vec3 n = face_normal(v[0]->position, v[1]->position, v[2]->position);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(glm::length(v[k]->normal), 1.0f, 1e-4f);
      // 0.99 is the cosine of about 8 degrees, so corner normals must stay close to their own
      // face's, even on the sphere.
      EXPECT_GT(glm::dot(v[k]->normal, n), 0.99f) << "normal against the winding at " << t;
      for (float c : {v[k]->colour.r, v[k]->colour.g, v[k]->colour.b, v[k]->colour.a}) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 1);
      }
      // A triangle adds 1 to its own direction and takes 1 from the reverse. A neighbour walking
      // the edge the other way brings both to 0; an open edge leaves 1 and -1, a flipped neighbour
      // 2 and -2.
      ++edges[edge_of(v[k]->position, v[(k + 1) % 3]->position)];
      --edges[edge_of(v[(k + 1) % 3]->position, v[k]->position)];
    }
  }
  for (const auto& [e, count] : edges) ASSERT_EQ(count, 0) << "open edge";
  // Faces look outward; the quad is two faces back to back.
  if (GetParam() == "quad")
    EXPECT_NEAR(signed_volume(*m), 0, 1e-6f);
  else
    EXPECT_GT(signed_volume(*m), 0);
}

TEST_P(mesh_shape_test, is_built_once_and_the_same_bytes_every_time) {
  const mesh_data* first = library.find(GetParam());
  ASSERT_NE(first, nullptr);
  // The same pointer shows that the second lookup reuses the first mesh; the separate library
  // below has to build its own.
  EXPECT_EQ(library.find(GetParam()), first);
  log_service other_log;
  mesh_library other(AIRFIGHT_CONTENT_DIR, other_log);
  const mesh_data* again = other.find(GetParam());
  ASSERT_EQ(again->vertices.size(), first->vertices.size());
  EXPECT_EQ(std::memcmp(again->vertices.data(), first->vertices.data(),
                        first->vertices.size() * sizeof(mesh_vertex)),
            0);
  EXPECT_EQ(again->indices, first->indices);
}

INSTANTIATE_TEST_SUITE_P(content, mesh_shape_test, ::testing::ValuesIn(all_mesh_names()),
                         [](const auto& info) { return info.param; });

TEST(mesh_library_test, unknown_names_give_nothing_and_one_log_line_each) {
  log_service log;
  log.capture = true;
  mesh_library library(AIRFIGHT_CONTENT_DIR, log);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(library.find("no_such_mesh"), nullptr);
    EXPECT_EQ(library.find("../templates/player_0"), nullptr);
  }
  // Six lookups of two names leave two lines, so repeats of a failed name are silent.
  ASSERT_EQ(log.captured.size(), 2u);
  EXPECT_TRUE(log.contains("no_such_mesh"));
}

TEST(mesh_library_test, basic_shapes_have_their_unit_sizes) {
  log_service log;
  mesh_library library(AIRFIGHT_CONTENT_DIR, log);
  auto extent = [&](const char* name) {
    vec3 lo(1e9f), hi(-1e9f);
    for (const mesh_vertex& v : library.find(name)->vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    return std::pair{lo, hi};
  };
  EXPECT_EQ(extent("box"), std::pair(vec3(-0.5f), vec3(0.5f)));
  EXPECT_NEAR(extent("sphere").second.y, 0.5f, 1e-5f);
  EXPECT_NEAR(extent("flame").first.z, 0, 1e-5f);  // base at the origin, tip forward
  EXPECT_NEAR(extent("flame").second.z, 1, 1e-5f);
  auto [plo, phi] = extent("propeller");
  EXPECT_NEAR(phi.y, 0.5f, 0.01f);  // blades reach half a unit
  EXPECT_LT(phi.z - plo.z, 0.1f);   // in the x-y plane
}

}  // namespace
}  // namespace af
