#include "platform/render/generated_texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/core/math.h"

namespace af {

namespace {

constexpr int sprite_size = 64, icon_size = 128, noise_size = 128;

// Paints each pixel from its centre in -1..1 (y up): rgb and alpha in 0..1.
using shader = std::function<vec4(vec2)>;

image_data paint(int size, const shader& f) {
  image_data img{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1,
             (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1);
      vec4 c = glm::clamp(f(p), vec4(0), vec4(1));
      for (int k = 0; k < 4; ++k)
        img.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + k] =
            static_cast<std::uint8_t>(std::lround(c[k] * 255));
    }
  return img;
}

// Value noise on a lattice of `cells` per side that wraps, so the texture tiles.
float lattice(int x, int y, int cells, std::uint32_t seed) {
  auto h = static_cast<std::uint32_t>(((x % cells) + cells) % cells) * 374761393u +
           static_cast<std::uint32_t>(((y % cells) + cells) % cells) * 668265263u +
           seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float value_noise(vec2 uv, int cells, std::uint32_t seed) {  // uv in 0..1
  vec2 g = uv * static_cast<float>(cells);
  int x = static_cast<int>(std::floor(g.x)), y = static_cast<int>(std::floor(g.y));
  vec2 f = g - vec2(static_cast<float>(x), static_cast<float>(y));
  f = f * f * (3.0f - 2.0f * f);
  float a = lattice(x, y, cells, seed), b = lattice(x + 1, y, cells, seed);
  float c = lattice(x, y + 1, cells, seed), d = lattice(x + 1, y + 1, cells, seed);
  return glm::mix(glm::mix(a, b, f.x), glm::mix(c, d, f.x), f.y);
}

float fractal_noise(vec2 uv, int cells, std::uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    sum += weight * value_noise(uv, cells << octave, seed + static_cast<std::uint32_t>(octave));
    total += weight;
    weight *= 0.5f;
  }
  return sum / total;
}

// Shape edges: distance in texture units to coverage, antialiased over one pixel.
float cover(float distance, int size) { return clamp(0.5f - distance * size * 0.5f, 0.0f, 1.0f); }

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }
float ring(vec2 p, vec2 c, float r, float width) { return std::abs(circle(p, c, r)) - width; }
float rounded_box(vec2 p, vec2 c, vec2 half, float corner) {
  vec2 q = glm::abs(p - c) - half + corner;
  return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}
float segment(vec2 p, vec2 a, vec2 b, float width) {
  vec2 ab = b - a;
  float t = clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - a - ab * t) - width;
}

vec4 white(float alpha) { return {1, 1, 1, alpha}; }

// A round control button: a translucent disc, a rim and the icon drawn solid on top.
image_data button_icon(const std::function<float(vec2)>& icon) {
  return paint(icon_size, [&](vec2 p) {
    float disc = cover(circle(p, vec2(0), 0.94f), icon_size);
    float rim = cover(ring(p, vec2(0), 0.9f, 0.035f), icon_size);
    float mark = cover(icon(p), icon_size);
    return white(std::max({disc * 0.35f, rim * 0.9f, mark}));
  });
}

float union_of(std::initializer_list<float> distances) { return std::min(distances); }

}  // namespace

image_data generate_texture(std::string_view name) {
  if (name == "white") return {1, 1, {255, 255, 255, 255}};
  if (name == "particle_soft")
    return paint(sprite_size, [](vec2 p) {
      float r = glm::length(p);
      return white(std::pow(std::max(0.0f, 1 - r * r), 2.0f));
    });
  if (name == "particle_spark")
    return paint(sprite_size, [](vec2 p) {
      float r = glm::length(p);
      float core = std::exp(-r * r * 60), glow = std::pow(std::max(0.0f, 1 - r), 3.0f) * 0.6f;
      float rays = std::exp(-std::abs(p.x * p.y) * 400) * std::max(0.0f, 1 - r) * 0.5f;
      return white(std::min(1.0f, core + glow + rays));
    });
  if (name == "smoke")
    return paint(sprite_size, [](vec2 p) {
      vec2 uv = p * 0.5f + 0.5f;
      float n = fractal_noise(uv, 4, 11);
      float r = glm::length(p) + (n - 0.5f) * 0.5f;
      float a = std::pow(std::max(0.0f, 1 - r * r), 1.5f);
      float shade = 0.75f + 0.25f * n;
      return vec4(shade, shade, shade, a);
    });
  if (name == "noise")
    return paint(noise_size, [](vec2 p) {
      float n = fractal_noise(p * 0.5f + 0.5f, 8, 5);
      float v = 0.7f + 0.3f * n;
      return vec4(v, v, v, 1);
    });
  if (name == "ui/bar")
    return paint(
        32, [](vec2 p) { return white(cover(rounded_box(p, vec2(0), vec2(0.97f), 0.3f), 32)); });
  if (name == "ui/button")
    return paint(icon_size, [](vec2 p) {
      float body = cover(rounded_box(p, vec2(0), vec2(0.95f), 0.35f), icon_size);
      float edge = cover(std::abs(rounded_box(p, vec2(0), vec2(0.9f), 0.3f)) - 0.03f, icon_size);
      return vec4(vec3(0.85f + 0.15f * (p.y * 0.5f + 0.5f)), std::max(body * 0.85f, edge));
    });
  if (name == "ui/panel")
    return paint(icon_size, [](vec2 p) {
      float body = cover(rounded_box(p, vec2(0), vec2(0.97f), 0.12f), icon_size);
      float edge = cover(std::abs(rounded_box(p, vec2(0), vec2(0.94f), 0.1f)) - 0.015f, icon_size);
      return white(std::max(body * 0.92f, edge));
    });
  if (name == "ui/coin")
    return paint(sprite_size, [](vec2 p) {
      float disc = cover(circle(p, vec2(0), 0.92f), sprite_size);
      float rim = cover(ring(p, vec2(0), 0.7f, 0.06f), sprite_size);
      return vec4(vec3(1 - 0.3f * rim), disc);
    });
  if (name == "ui/not_ready")
    return paint(sprite_size,
                 [](vec2 p) { return white(cover(circle(p, vec2(0), 0.85f), sprite_size)); });
  if (name == "ui/pause")
    return button_icon([](vec2 p) {
      return union_of({rounded_box(p, vec2(-0.22f, 0), vec2(0.1f, 0.4f), 0.04f),
                       rounded_box(p, vec2(0.22f, 0), vec2(0.1f, 0.4f), 0.04f)});
    });
  if (name == "ui/fire")  // a gun sight
    return button_icon([](vec2 p) {
      return union_of({ring(p, vec2(0), 0.38f, 0.05f), segment(p, {0, 0.15f}, {0, 0.6f}, 0.05f),
                       segment(p, {0, -0.15f}, {0, -0.6f}, 0.05f),
                       segment(p, {0.15f, 0}, {0.6f, 0}, 0.05f),
                       segment(p, {-0.15f, 0}, {-0.6f, 0}, 0.05f)});
    });
  if (name == "ui/missile")
    return button_icon([](vec2 p) {
      vec2 q(p.x + p.y, p.y - p.x);  // pointing up and right
      q *= std::numbers::sqrt2_v<float> * 0.5f;
      return union_of({segment(q, {0, -0.45f}, {0, 0.35f}, 0.09f),
                       segment(q, {0, 0.35f}, {0, 0.52f}, 0.03f),
                       rounded_box(q, {0, -0.4f}, {0.24f, 0.06f}, 0.02f)});
    });
  if (name == "ui/shootgun")  // pellets fanning out
    return button_icon([](vec2 p) {
      return union_of({circle(p, {0, -0.45f}, 0.1f), circle(p, {-0.35f, 0.3f}, 0.09f),
                       circle(p, {0, 0.42f}, 0.09f), circle(p, {0.35f, 0.3f}, 0.09f),
                       circle(p, {-0.18f, 0.0f}, 0.08f), circle(p, {0.18f, 0.0f}, 0.08f)});
    });
  if (name == "ui/sniper")  // a scope
    return button_icon([](vec2 p) {
      return union_of({ring(p, vec2(0), 0.45f, 0.04f), segment(p, {0, -0.6f}, {0, 0.6f}, 0.025f),
                       segment(p, {-0.6f, 0}, {0.6f, 0}, 0.025f)});
    });
  if (name == "ui/sniper_fire")
    return button_icon([](vec2 p) {
      return union_of({ring(p, vec2(0), 0.45f, 0.04f), circle(p, vec2(0), 0.16f)});
    });
  if (name == "ui/sniper_cancel")
    return button_icon([](vec2 p) {
      return union_of({segment(p, {-0.38f, -0.38f}, {0.38f, 0.38f}, 0.07f),
                       segment(p, {-0.38f, 0.38f}, {0.38f, -0.38f}, 0.07f)});
    });
  if (name == "ui/edge_glow")  // clear in the middle, dense towards every edge
    return paint(icon_size, [](vec2 p) {
      float edge = std::max(std::abs(p.x), std::abs(p.y));
      float a = clamp((edge - 0.55f) / 0.45f, 0.0f, 1.0f);
      return white(a * a);
    });
  return {};
}

}  // namespace af
