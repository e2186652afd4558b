#include "platform/render/basic_meshes.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/render/mesh_builder.h"

namespace af {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

mesh_data box() {
  mesh_data m;
  mesh_builder(m).box(vec3(0), vec3(0.5f), vec4(1));
  return m;
}

mesh_data sphere() {
  mesh_data m;
  mesh_builder(m).ellipsoid(vec3(0), vec3(0.5f), 10, 6, vec4(1));
  return m;
}

// Two faces back to back, so it shows from either side whatever the culling.
mesh_data quad() {
  mesh_data m;
  vec3 a(-0.5f, -0.5f, 0), b(0.5f, -0.5f, 0), c(0.5f, 0.5f, 0), d(-0.5f, 0.5f, 0);
  auto add = [&](vec3 p, vec2 uv, vec3 n) { m.vertices.push_back({p, n, vec4(1), uv}); };
  for (vec3 n : {vec3(0, 0, -1), vec3(0, 0, 1)}) {
    add(a, {0, 0}, n);
    add(b, {1, 0}, n);
    add(c, {1, 1}, n);
    add(d, {0, 1}, n);
  }
  m.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
  return m;
}

std::vector<vec3> ring(float z, float radius, int sides) {
  std::vector<vec3> r;
  for (int j = 0; j < sides; ++j) {
    float t = 2 * pi * static_cast<float>(j) / static_cast<float>(sides);
    r.push_back({radius * std::cos(t), radius * std::sin(t), z});
  }
  return r;
}

mesh_data flame() {
  constexpr int sides = 8;
  mesh_data m;
  mesh_builder(m).loft(
      {ring(0, 0.35f, sides), ring(0.15f, 0.5f, sides), ring(0.55f, 0.3f, sides), {vec3(0, 0, 1)}},
      {vec4(1, 0.95f, 0.8f, 1), vec4(1, 0.75f, 0.45f, 0.9f), vec4(1, 0.45f, 0.2f, 0.6f)});
  return m;
}

// A burst of light for the glow pipeline: a star across the muzzle and three petals crossed
// along its axis (z), bright at the heart and fading to nothing at every tip and edge, so the
// added light has no hard rim. Flat, drawn from both sides.
mesh_data muzzle_flash() {
  constexpr int star_points = 6, petals = 3;
  constexpr float star_tip = 0.5f, star_waist = 0.16f, petal_width = 0.2f, petal_middle = 0.3f;
  const vec4 heart(1, 0.97f, 0.85f, 1), edge(1, 0.6f, 0.2f, 0);
  mesh_data m;
  auto vertex = [&](vec3 p, vec4 colour, vec3 normal) {
    m.vertices.push_back({p, normal, colour, vec2(0)});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
  };
  const vec3 ahead(0, 0, 1);
  const std::uint32_t centre = vertex(vec3(0), heart, ahead);
  std::vector<std::uint32_t> rim;
  for (int i = 0; i < 2 * star_points; ++i) {
    float a = pi * static_cast<float>(i) / star_points;
    float r = i % 2 == 0 ? star_tip : star_waist;
    rim.push_back(vertex({r * std::cos(a), r * std::sin(a), 0}, edge, ahead));
  }
  for (std::size_t i = 0; i < rim.size(); ++i)
    m.indices.insert(m.indices.end(), {centre, rim[i], rim[(i + 1) % rim.size()]});
  for (int k = 0; k < petals; ++k) {
    float a = pi * static_cast<float>(k) / petals;
    vec3 side(std::cos(a) * petal_width, std::sin(a) * petal_width, 0);
    vec3 normal = glm::normalize(glm::cross(side, ahead));
    std::uint32_t base = vertex(vec3(0), heart, normal);
    std::uint32_t left = vertex(vec3(0, 0, petal_middle) - side, edge, normal);
    std::uint32_t right = vertex(vec3(0, 0, petal_middle) + side, edge, normal);
    std::uint32_t tip = vertex(ahead, edge, normal);
    std::uint32_t core = vertex(vec3(0, 0, petal_middle), heart * vec4(1, 1, 1, 0.8f), normal);
    m.indices.insert(m.indices.end(),
                     {base, right, core, base, core, left, core, right, tip, core, tip, left});
  }
  return m;
}

// Blades twisted a little off the disc so they catch the light as they turn.
mesh_data propeller() {
  constexpr int blades = 3;
  constexpr float hub = 0.07f, tip = 0.5f, tip_band = 0.42f, width = 0.045f, depth = 0.012f;
  constexpr float pitch = 0.35f;  // radians
  const vec4 blade(0.18f, 0.18f, 0.2f, 1), tip_paint(1, 0.8f, 0.1f, 1);
  mesh_data m;
  mesh_builder b(m);
  for (int i = 0; i < blades; ++i) {
    float a = pi / 2 + 2 * pi * static_cast<float>(i) / blades;
    vec3 out(std::cos(a), std::sin(a), 0), side(-std::sin(a), std::cos(a), 0);
    vec3 w = side * (width * std::cos(pitch)) + vec3(0, 0, width * std::sin(pitch));
    vec3 d = vec3(0, 0, depth * std::cos(pitch)) - side * (depth * std::sin(pitch));
    auto section = [&](float r) {
      vec3 c = out * r;
      return std::vector<vec3>{c - w - d, c + w - d, c + w + d, c - w + d};
    };
    b.loft({section(hub), section(tip_band), section(tip)}, {blade, tip_paint});
  }
  b.ellipsoid(vec3(0), vec3(hub * 1.4f, hub * 1.4f, hub * 0.7f), 6, 4, blade);
  return m;
}

// A smooth sphere of the given radius carrying a map: longitude along u (the seam on +x),
// latitude along v, the poles on y.
mesh_data mapped_sphere(float radius) {
  constexpr int slices = 48, stacks = 24;
  mesh_data m;
  for (int j = 0; j <= stacks; ++j) {
    float v = static_cast<float>(j) / stacks, lat = pi * (v - 0.5f);
    for (int i = 0; i <= slices; ++i) {
      float u = static_cast<float>(i) / slices, lon = 2 * pi * u;
      vec3 n(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
      m.vertices.push_back({n * radius, n, vec4(1), {u, v}});
    }
  }
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      auto a = static_cast<std::uint32_t>(j * (slices + 1) + i), b = a + 1;
      auto c = a + slices + 1, d = c + 1;
      m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
  return m;
}

// The globe has unit diameter; its cloud shell floats a little above the surface.
constexpr float globe_radius = 0.5f, cloud_shell_radius = 0.515f;

// Pointing along z from the origin: a square shaft and a four-sided head.
mesh_data arrow() {
  constexpr int sides = 4;
  constexpr float shaft = 0.08f, head = 0.22f, neck = 0.55f;
  mesh_data m;
  mesh_builder(m).loft(
      {ring(0, shaft, sides), ring(neck, shaft, sides), ring(neck, head, sides), {vec3(0, 0, 1)}},
      {vec4(1), vec4(1), vec4(1)});
  return m;
}

}  // namespace

std::optional<mesh_data> basic_mesh(std::string_view name) {
  if (name == "box") return box();
  if (name == "sphere") return sphere();
  if (name == "quad") return quad();
  if (name == "flame") return flame();
  if (name == "muzzle_flash") return muzzle_flash();
  if (name == "propeller") return propeller();
  if (name == "globe") return mapped_sphere(globe_radius);
  if (name == "cloud") return mapped_sphere(cloud_shell_radius);
  if (name == "arrow") return arrow();
  return std::nullopt;
}

}  // namespace af
