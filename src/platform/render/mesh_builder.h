#pragma once
// Writes flat-shaded closed parts into a mesh. Each part is gathered whole, then turned so its
// faces look outward (positive volume) before its vertices are written: generators only have to
// produce a closed surface, not reason about winding. Texture coordinates are the x-z position,
// for a tiled detail texture.
#include <vector>

#include "platform/render/mesh_data.h"

namespace af {

class mesh_builder {
 public:
  explicit mesh_builder(mesh_data& out) : out_(out) {}
  mesh_builder(const mesh_builder&) = delete;
  mesh_builder& operator=(const mesh_builder&) = delete;
  ~mesh_builder() { end_part(); }

  // A colour, and another for faces turned to the ground (an aircraft's light underside).
  struct paint {
    paint(vec4 c) : above(c), below(c) {}  // NOLINT: a plain colour is a one-tone paint
    paint(vec4 a, vec4 b) : above(a), below(b) {}
    vec4 above, below;
  };

  void triangle(vec3 a, vec3 b, vec3 c, paint colour);
  void quad(vec3 a, vec3 b, vec3 c, vec3 d, paint colour);  // a b c d around the rim
  // Closes the part gathered since the last call.
  void end_part();

  // Rings of equal point count joined in order, both ends closed by a fan (a one-point ring
  // closes itself). The colour of band i (between ring i and i + 1) comes from `band`, caps
  // from the first and last band.
  void loft(const std::vector<std::vector<vec3>>& rings, const std::vector<paint>& band);
  void box(vec3 centre, vec3 half, paint colour);
  // A low-poly ellipsoid: `slices` around y, `stacks` from pole to pole.
  void ellipsoid(vec3 centre, vec3 radii, int slices, int stacks, paint colour);

 private:
  struct face {
    vec3 a, b, c;
    paint colour;
  };
  mesh_data& out_;
  std::vector<face> part_;
};

// Volume enclosed by the triangles, positive when they wind counter-clockwise seen from
// outside in these left-handed axes.
float signed_volume(const mesh_data& m);
// Outward normal of a triangle wound that way.
vec3 face_normal(vec3 a, vec3 b, vec3 c);

}  // namespace af
