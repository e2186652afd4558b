/*
 * Gathers triangles into a pending part, then fixes their winding and writes them to the mesh when
 * the part ends. Boxes and ellipsoids are only ring lists handed to loft, which makes the caps and
 * side bands from triangles and quads and ends the part itself. The pending faces are shared
 * state, so faces added by hand before a loft join its part unless end_part is called first.
 */
#include "platform/render/mesh_builder.h"

#include <cmath>
#include <numbers>

namespace af {

namespace {
constexpr float degenerate_area = 1e-7f;
constexpr float underside_below = -0.35f;  // normal y under which a face takes the below colour

// Signed volume of the tetrahedron from the origin to the triangle. Over a closed surface the sum
// does not depend on where the origin lies.
float triangle_volume(vec3 a, vec3 b, vec3 c) { return glm::dot(a, glm::cross(c, b)) / 6.0f; }
}  // namespace

vec3 face_normal(vec3 a, vec3 b, vec3 c) { return normalized(glm::cross(c - a, b - a)); }

float signed_volume(const mesh_data& m) {
  float v = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
    v += triangle_volume(m.vertices[m.indices[i]].position, m.vertices[m.indices[i + 1]].position,
                         m.vertices[m.indices[i + 2]].position);
  return v;
}

void mesh_builder::triangle(vec3 a, vec3 b, vec3 c, paint colour) {
  // The cross product's length is twice the area. Dropping slivers here also lets loft pass quads
  // with two equal corners, which leave one real triangle.
  if (glm::length(glm::cross(c - a, b - a)) < degenerate_area) return;
  part_.push_back({a, b, c, colour});
}

void mesh_builder::quad(vec3 a, vec3 b, vec3 c, vec3 d, paint colour) {
  triangle(a, b, c, colour);
  triangle(a, c, d, colour);
}

void mesh_builder::end_part() {
  float volume = 0;
  for (const face& f : part_) volume += triangle_volume(f.a, f.b, f.c);
  for (face& f : part_) {
    // One sign decides for the whole part, so its faces must already agree in winding. The swap
    // comes before the normal, which depends on corner order.
    if (volume < 0) std::swap(f.b, f.c);
    vec3 n = face_normal(f.a, f.b, f.c);
    vec4 colour = n.y < underside_below ? f.colour.below : f.colour.above;
    auto first = static_cast<std::uint32_t>(out_.vertices.size());
    // Corners are not shared between faces, so each keeps its own flat normal: a box of 16
    // triangles gets 48 vertices.
    for (vec3 p : {f.a, f.b, f.c}) out_.vertices.push_back({p, n, colour, vec2(p.x, p.z)});
    out_.indices.insert(out_.indices.end(), {first, first + 1, first + 2});
  }
  // With nothing pending a further call writes nothing, so the destructor can always make one.
  part_.clear();
}

void mesh_builder::loft(const std::vector<std::vector<vec3>>& rings,
                        const std::vector<paint>& band) {
  auto centre = [](const std::vector<vec3>& ring) {
    vec3 c(0);
    for (vec3 p : ring) c += p;
    return c / static_cast<float>(ring.size());
  };
  // The front cap runs against the bands' direction so shared edges pair up.
  auto fan = [&](const std::vector<vec3>& ring, paint colour, bool front) {
    if (ring.size() < 3) return;
    vec3 c = centre(ring);
    for (std::size_t j = 0; j < ring.size(); ++j) {
      vec3 p = ring[j], q = ring[(j + 1) % ring.size()];
      front ? triangle(c, q, p, colour) : triangle(c, p, q, colour);
    }
  };
  // The last band repeats when there are fewer bands than gaps, so one colour can serve all;
  // `band` must not be empty.
  auto colour_of = [&](std::size_t i) { return band[std::min(i, band.size() - 1)]; };
  fan(rings.front(), colour_of(0), true);
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& r0 = rings[i];
    const auto& r1 = rings[i + 1];
    std::size_t n = std::max(r0.size(), r1.size());
    // The wrap joins the last point to the first and lets a one-point ring answer for every j.
    auto at = [](const std::vector<vec3>& r, std::size_t j) { return r[j % r.size()]; };
    for (std::size_t j = 0; j < n; ++j)
      quad(at(r0, j), at(r0, j + 1), at(r1, j + 1), at(r1, j), colour_of(i));
  }
  fan(rings.back(), colour_of(rings.size() - 2), false);
  end_part();
}

void mesh_builder::box(vec3 centre, vec3 half, paint colour) {
  auto ring = [&](float z) {
    return std::vector<vec3>{centre + vec3(-half.x, -half.y, z), centre + vec3(half.x, -half.y, z),
                             centre + vec3(half.x, half.y, z), centre + vec3(-half.x, half.y, z)};
  };
  loft({ring(half.z), ring(-half.z)}, {colour});
}

void mesh_builder::ellipsoid(vec3 centre, vec3 radii, int slices, int stacks, paint colour) {
  std::vector<std::vector<vec3>> rings;
  for (int i = 0; i <= stacks; ++i) {
    float phi = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(stacks);
    std::vector<vec3> ring;
    // All slices meet at a pole, so one point stands for them. With 4 slices and 2 stacks the
    // rings hold 1, 4 and 1 points, giving 8 triangles.
    int points = (i == 0 || i == stacks) ? 1 : slices;
    for (int j = 0; j < points; ++j) {
      float theta =
          2 * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(slices);
      vec3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      ring.push_back(centre + unit * radii);
    }
    rings.push_back(ring);
  }
  loft(rings, {colour});
}

}  // namespace af
