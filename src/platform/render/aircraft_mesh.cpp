/*
 * Builds an aircraft's mesh by turning the recipe's parts into rings of points and lofting painted
 * bands between them, with boxes and an ellipsoid for the simpler parts. One mesh_builder collects
 * everything into the mesh that aircraft_mesh returns. The nose points along +z, y is up, and
 * parts off the centre line are repeated with x negated. The fuselage profile must have at least
 * two sections, because their spacing divides by the count less one.
 */
#include "platform/render/aircraft_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/mesh_builder.h"

namespace af {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float radians_per_degree = pi / 180;
// Airfoil: thickest this far back along the chord.
constexpr float thickest_at = 0.3f;
// Spanwise share of a wing painted the tip colour.
constexpr float tip_band = 0.22f;
// Roundels: across the span and along the chord, radius as a share of the chord there.
constexpr float marking_span = 0.6f, marking_chord = 0.45f, marking_radius = 0.32f;
constexpr float decal_lift = 0.015f;  // above the skin, so the depth test keeps it in front
constexpr int decal_sides = 8;
constexpr int pod_sides = 8;

using recipe = aircraft_recipe;

vec3 mirrored(vec3 p) { return {-p.x, p.y, p.z}; }

// Both the point and, off the centre line, its twin across it.
template <class F>
void with_twin(vec3 p, F&& f) {
  f(p, false);
  // The tolerance counts a point this near the centre line as on it; without it a central fin or
  // engine would be built twice in the same place.
  if (std::abs(p.x) > 1e-4f) f(mirrored(p), true);
}

std::vector<vec3> circle(vec3 centre, vec3 axis_a, vec3 axis_b, float ra, float rb, int sides,
                         float phase = 0) {
  std::vector<vec3> ring;
  for (int j = 0; j < sides; ++j) {
    // The phase is in steps, not radians: with 8 sides, 0.5 turns the ring by 22.5 degrees, which
    // puts flat edges instead of corners at the top and bottom.
    float t = 2 * pi * (static_cast<float>(j) + phase) / static_cast<float>(sides);
    ring.push_back(centre + axis_a * (ra * std::cos(t)) + axis_b * (rb * std::sin(t)));
  }
  return ring;
}

void fuselage(mesh_builder& b, const recipe& r) {
  const auto& f = r.fuselage;
  std::vector<std::vector<vec3>> rings;
  auto n = static_cast<float>(f.profile.size() - 1);
  for (std::size_t i = 0; i < f.profile.size(); ++i) {
    vec3 s = f.profile[i];
    // Sections are evenly spaced about the origin: five of them over a length of 4 lie at z = 2,
    // 1, 0, -1 and -2.
    float z = f.length * (0.5f - static_cast<float>(i) / n);
    // A section without width or height becomes a single point, which gives a pointed nose or
    // tail.
    if (s.x <= 0 || s.y <= 0)
      rings.push_back({vec3(0, s.z, z)});
    else
      rings.push_back(
          circle(vec3(0, s.z, z), vec3(1, 0, 0), vec3(0, 1, 0), s.x, s.y, f.sides, 0.5f));
  }
  std::vector<mesh_builder::paint> bands;
  // A band joins section i to i + 1, so there is one band fewer than there are rings.
  for (std::size_t i = 0; i + 1 < f.profile.size(); ++i) {
    bool stripe =
        std::find(f.stripes.begin(), f.stripes.end(), static_cast<int>(i)) != f.stripes.end();
    bands.push_back(stripe ? mesh_builder::paint{r.paint.stripe}
                           : mesh_builder::paint{r.paint.top, r.paint.underside});
  }
  b.loft(rings, bands);
}

// A chord section: leading edge, upper crest, trailing edge, lower crest.
std::vector<vec3> airfoil(vec3 leading_edge, float chord, float thickness, vec3 up) {
  vec3 back(0, 0, -chord);
  vec3 crest = leading_edge + back * thickest_at;
  // Half the thickness goes to each side: chord 2 and thickness 0.1 put the crests 0.6 behind the
  // leading edge and 0.1 above and below it.
  vec3 lift = up * (chord * thickness * 0.5f);
  return {leading_edge, crest + lift, leading_edge + back, crest - lift};
}

struct panel_frame {
  vec3 root;   // leading edge at the root
  vec3 along;  // root to tip leading edge
  vec3 up;     // surface normal side (wings) or outward side (fins)
};

vec3 leading_edge_at(const panel_frame& p, float t) { return p.root + p.along * t; }
float chord_at(const surface_recipe& s, float t) { return lerp(s.root_chord, s.tip_chord, t); }

void roundel(mesh_builder& b, const recipe& r, vec3 centre, vec3 normal, vec3 across,
             float radius) {
  // Deriving the second axis from the normal keeps the ring turning the same way about it on
  // upper, lower and mirrored faces.
  vec3 along = glm::cross(normal, across);
  for (auto [lift, size, colour] : {std::tuple{decal_lift, 1.0f, r.paint.marking_outer},
                                    std::tuple{2 * decal_lift, 0.5f, r.paint.marking_inner}}) {
    vec3 c = centre + normal * lift;
    auto ring = circle(c, across, along, radius * size, radius * size, decal_sides);
    std::vector<vec3> base;
    // Whatever the lift, the base ends decal_lift below the centre point, so the disc has a rim
    // reaching down towards the skin instead of floating above it.
    for (vec3 p : ring) base.push_back(p - normal * (lift + decal_lift));
    b.loft({ring, base}, {mesh_builder::paint{colour}});
  }
}

void surface(mesh_builder& b, const recipe& r, const surface_recipe& s, const panel_frame& p,
             bool mirror) {
  auto place = [&](vec3 v) { return mirror ? mirrored(v) : v; };
  std::vector<std::vector<vec3>> rings;
  // Stations at 0, 0.78 and 1 make two bands: the main paint inboard and the tip colour outboard.
  for (float t : {0.0f, 1 - tip_band, 1.0f}) {
    std::vector<vec3> ring;
    for (vec3 v : airfoil(leading_edge_at(p, t), chord_at(s, t), s.thickness, p.up))
      ring.push_back(place(v));
    rings.push_back(ring);
  }
  b.loft(rings, {mesh_builder::paint{r.paint.top, r.paint.underside},
                 mesh_builder::paint{r.paint.tip, r.paint.underside}});
  if (!s.marking) return;
  float chord = chord_at(s, marking_span);
  vec3 le = leading_edge_at(p, marking_span);
  // Level with the crest: the disc spans it, and the skin drops away on either side.
  float skin = chord * s.thickness * 0.5f;
  vec3 across = normalized(p.along);
  for (float side : {1.0f, -1.0f}) {
    vec3 centre = place(le + vec3(0, 0, -chord * marking_chord) + p.up * (skin * side));
    roundel(b, r, centre, place(p.up * side), place(across), chord * marking_radius);
  }
}

void wing_pairs(mesh_builder& b, const recipe& r, const std::vector<surface_recipe>& surfaces) {
  for (const surface_recipe& s : surfaces) {
    float half = s.span * 0.5f;
    float dihedral = s.dihedral * radians_per_degree;
    // The span is tip to tip, so each wing reaches half of it sideways whatever the dihedral: span
    // 10 with 45 degrees of sweep puts the tip 5 out and 5 back.
    vec3 along(half, half * std::tan(dihedral), -half * std::tan(s.sweep * radians_per_degree));
    panel_frame p{s.position, along, vec3(-std::sin(dihedral), std::cos(dihedral), 0)};
    surface(b, r, s, p, false);
    surface(b, r, s, p, true);
  }
}

void fins(mesh_builder& b, const recipe& r) {
  for (const surface_recipe& s : r.fins) {
    float cant = s.dihedral * radians_per_degree;
    // Outward is +x for a fin right of the centre line.
    vec3 up_dir(std::sin(cant), std::cos(cant), 0);
    // Unlike a wing's, a fin's span is measured along its tilt: span 2 canted by 30 degrees goes 1
    // out and about 1.73 up.
    vec3 along = up_dir * s.span + vec3(0, 0, -s.span * std::tan(s.sweep * radians_per_degree));
    panel_frame p{s.position, along, vec3(std::cos(cant), -std::sin(cant), 0)};
    surface_recipe unmarked = s;
    unmarked.marking = false;
    // The mirrored point is ignored because surface mirrors the whole panel itself; passing both
    // would flip the fin twice.
    with_twin(s.position, [&](vec3, bool twin) { surface(b, r, unmarked, p, twin); });
  }
}

void pod(mesh_builder& b, vec3 front, float length, float radius, mesh_builder::paint paint) {
  std::vector<std::vector<vec3>> rings;
  // Each pair is a share of the length back from the front and a share of the radius. A pod of
  // radius 0.3 opens at 0.165 and is widest 70% of the way back.
  for (auto [t, scale] : {std::pair{0.0f, 0.55f}, {0.15f, 0.95f}, {0.7f, 1.0f}, {1.0f, 0.7f}})
    rings.push_back(circle(front - vec3(0, 0, length * t), vec3(1, 0, 0), vec3(0, 1, 0),
                           radius * scale, radius * scale, pod_sides, 0.5f));
  b.loft(rings, {paint});
}

void engines(mesh_builder& b, const recipe& r) {
  for (const auto& n : r.nacelles)
    with_twin(n.position, [&](vec3 p, bool) {
      pod(b, p, n.length, n.radius, {r.paint.top, r.paint.underside});
    });
  const auto& e = r.engine;
  for (vec3 mount : e.mounts)
    with_twin(mount, [&](vec3 p, bool) {
      if (e.kind == recipe::engine_kind::propeller) {
        // The spinner: a cone from just behind the hub to a point ahead of it.
        auto base = circle(p - vec3(0, 0, e.spinner * 0.4f), vec3(1, 0, 0), vec3(0, 1, 0),
                           e.spinner, e.spinner, pod_sides);
        b.loft({base, {p + vec3(0, 0, e.spinner * 1.8f)}}, {mesh_builder::paint{r.paint.spinner}});
      } else {
        // The nozzle: a metal can whose open end glows.
        auto ring = [&](float z, float scale) {
          return circle(p + vec3(0, 0, z), vec3(1, 0, 0), vec3(0, 1, 0), e.size * scale,
                        e.size * scale, pod_sides, 0.5f);
        };
        // The mount is the exit at z = 0 and the can extends forward from it. With size 0.5 the
        // metal runs from 0.8 to 0.025 ahead of the mount, and the glowing band covers the last
        // 0.025.
        b.loft(
            {ring(e.size * 1.6f, 1.0f), ring(0.05f * e.size, 0.9f), ring(0, 0.86f)},
            {mesh_builder::paint{r.paint.metal}, mesh_builder::paint{vec4(1.0f, 0.55f, 0.2f, 1)}});
      }
    });
}

void struts(mesh_builder& b, const recipe& r) {
  constexpr float strut_half = 0.04f;
  for (const auto& s : r.struts)
    with_twin(s.position, [&](vec3 p, bool) {
      // Centred half a height up, so the position is the strut's lower end.
      b.box(p + vec3(0, s.height * 0.5f, 0), vec3(strut_half, s.height * 0.5f, strut_half * 2),
            r.paint.metal);
    });
}

}  // namespace

mesh_data aircraft_mesh(const aircraft_recipe& r) {
  mesh_data m;
  mesh_builder b(m);
  fuselage(b, r);
  wing_pairs(b, r, r.wings);
  wing_pairs(b, r, r.stabilisers);
  fins(b, r);
  // Radii stay zero when the recipe has no canopy.
  if (r.canopy.radii.x > 0) b.ellipsoid(r.canopy.position, r.canopy.radii, 8, 4, r.paint.glass);
  engines(b, r);
  struts(b, r);
  b.end_part();
  return m;
}

}  // namespace af
