#include "platform/render/generated_texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/core/math.h"

namespace af {

namespace {

constexpr int sprite_size = 64, icon_size = 128, noise_size = 128, scope_size = 512,
              emblem_size = 256;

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
// A light mark and rim on a dark see-through disc: the buttons' grey tint would lose a light
// disc against pale haze and a light mark against blue sky.
image_data button_icon(const std::function<float(vec2)>& icon) {
  constexpr float disc_shade = 0.1f, disc_alpha = 0.8f;
  return paint(icon_size, [&](vec2 p) {
    float disc = cover(circle(p, vec2(0), 0.94f), icon_size) * disc_alpha;
    float light = std::max(cover(ring(p, vec2(0), 0.9f, 0.035f), icon_size) * 0.9f,
                           cover(icon(p), icon_size));
    float alpha = light + disc * (1 - light);
    if (alpha <= 0) return vec4(0);
    return vec4(vec3((light + disc * (1 - light) * disc_shade) / alpha), alpha);
  });
}

float union_of(std::initializer_list<float> distances) { return std::min(distances); }

// Signed distance to a closed polygon, negative inside.
float polygon(vec2 p, std::initializer_list<vec2> corners) {
  const vec2* v = corners.begin();
  const auto n = corners.size();
  float d = glm::dot(p - v[0], p - v[0]);
  float sign = 1;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    vec2 e = v[j] - v[i], w = p - v[i];
    vec2 b = w - e * clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

// A swept-wing fighter from above, nose up, mirrored about x = 0.
float fighter(vec2 p) {
  vec2 q(std::abs(p.x), p.y);
  return polygon(q, {{0, 0.9f},
                     {0.1f, 0.55f},
                     {0.12f, 0.2f},
                     {0.85f, -0.2f},
                     {0.85f, -0.34f},
                     {0.12f, -0.25f},
                     {0.1f, -0.55f},
                     {0.36f, -0.75f},
                     {0.36f, -0.86f},
                     {0, -0.8f},
                     {-0.01f, 0.9f}});
}

// The sniper sight: a clear circle, darkened outside with a soft rim, a thin crosshair with
// heavier posts towards the rim, range ticks along both lines and a red centre dot. The
// texture's edge pixels are all the outside shade, so it may be stretched past its square.
vec4 sniper_sight(vec2 p) {
  constexpr float radius = 0.9f, line = 0.003f, post = 0.012f, gap = 0.03f;
  constexpr float tick_step = 0.08f, tick_half = 0.025f;
  constexpr vec3 ink(0.03f, 0.04f, 0.03f);
  float r = glm::length(p);
  float outside = 1 - cover(r - radius, scope_size);
  float vignette = glm::smoothstep(radius * 0.7f, radius, r) * 0.45f;
  float rim = cover(ring(p, vec2(0), radius, 0.008f), scope_size);
  vec2 a = glm::abs(p);
  float hair = std::min(a.x < gap && a.y < gap ? 1.0f : std::min(a.x, a.y) - line, 1.0f);
  float posts =
      std::min(std::max(a.x, a.y) < radius * 0.6f ? 1.0f : std::min(a.x, a.y) - post, 1.0f);
  // Ticks every tick_step across each line, shorter on the upper half.
  auto tick = [&](float along, float across) {
    float k = std::round(along / tick_step);
    if (k == 0 || std::abs(k) * tick_step > radius * 0.55f) return 1.0f;
    float half = (std::fmod(std::abs(k), 2.0f) == 0 ? 1.6f : 1.0f) * tick_half;
    return std::max(std::abs(along - k * tick_step) - line, std::abs(across) - half);
  };
  float ticks = std::min(tick(p.x, p.y), p.y < 0 ? tick(p.y, p.x) : 1.0f);
  float ink_cover =
      std::max({cover(hair, scope_size), cover(posts, scope_size), cover(ticks, scope_size), rim});
  float dot = cover(circle(p, vec2(0), 0.008f), scope_size);
  vec3 colour = glm::mix(ink, vec3(1, 0.15f, 0.1f), dot);
  float alpha = std::max({outside * 0.9f, vignette, ink_cover * 0.85f, dot});
  return {colour, alpha};
}

// A keyboard key seen slightly from the front: a lighter top face on a darker skirt.
vec4 key_cap(vec2 p) {
  float skirt = cover(rounded_box(p, vec2(0), vec2(0.95f), 0.22f), icon_size);
  float face = cover(rounded_box(p, vec2(0, 0.1f), vec2(0.8f, 0.78f), 0.16f), icon_size);
  float shine = 0.85f + 0.15f * (p.y * 0.5f + 0.5f);
  return {vec3(glm::mix(0.55f, shine, face)), std::max(skirt, face)};
}

// A round game-pad button: a bright face with a highlight, a darker ring around it.
vec4 pad_button(vec2 p) {
  float body = cover(circle(p, vec2(0), 0.94f), icon_size);
  float face = cover(circle(p, vec2(0), 0.78f), icon_size);
  float light = std::exp(-glm::dot(p - vec2(-0.3f, 0.35f), p - vec2(-0.3f, 0.35f)) * 6) * 0.3f;
  return {vec3(glm::mix(0.55f, 0.8f + light, face)), body};
}

// An analog stick from above: its well, and the cap pushed towards the top.
vec4 stick(vec2 p) {
  float well = cover(circle(p, vec2(0), 0.94f), icon_size);
  float cap = cover(circle(p, vec2(0, 0.25f), 0.5f), icon_size);
  float grip = cover(ring(p, vec2(0, 0.25f), 0.34f, 0.03f), icon_size);
  return {vec3(glm::mix(0.35f, 0.9f - 0.25f * grip, cap)), std::max(well * 0.8f, cap)};
}

bool inside_star(vec2 p, float radius) {
  // The polar angle folded into half of one point's wedge: tip on +y, inner corner at 36°.
  constexpr float wedge = 2 * std::numbers::pi_v<float> / 5;
  float angle = std::atan2(p.x, p.y) + wedge * 5.5f;
  angle = std::abs(std::fmod(angle, wedge) - wedge * 0.5f);
  vec2 s = glm::length(p) * vec2(std::sin(angle), std::cos(angle));
  vec2 tip(0, radius), inner = 0.4f * radius * vec2(std::sin(wedge / 2), std::cos(wedge / 2));
  vec2 e = inner - tip, w = s - tip;
  return e.x * w.y - e.y * w.x <= 0;  // on the centre's side of the edge
}

// A five-pointed star, antialiased by 4 x 4 samples per pixel.
float star_cover(vec2 p, float radius, int size) {
  constexpr int samples = 4;
  float step = 2.0f / static_cast<float>(size * samples), hits = 0;
  for (int i = 0; i < samples; ++i)
    for (int j = 0; j < samples; ++j)
      if (inside_star(p + step * (vec2(static_cast<float>(i), static_cast<float>(j)) - 1.5f),
                      radius))
        hits += 1;
  return hits / (samples * samples);
}

// The game's emblem: a roundel with a star, swept wings out to the sides.
vec4 emblem(vec2 p) {
  vec2 q(std::abs(p.x), p.y);
  float wing = polygon(q, {{0.3f, 0.12f}, {0.98f, 0.22f}, {0.9f, 0.08f}, {0.3f, -0.12f}});
  float feathers = polygon(q, {{0.35f, -0.02f}, {0.8f, -0.02f}, {0.7f, -0.12f}, {0.35f, -0.2f}});
  float disc = circle(p, vec2(0), 0.36f);
  float inner = circle(p, vec2(0), 0.28f);
  float ring_cover = cover(disc, emblem_size) - cover(inner, emblem_size);
  float metal =
      std::max({cover(wing, emblem_size), cover(feathers, emblem_size) * 0.8f, ring_cover});
  float red = cover(inner, emblem_size) * (1 - star_cover(p, 0.24f, emblem_size));
  vec3 colour = glm::mix(vec3(0.92f, 0.93f, 0.96f), vec3(0.8f, 0.12f, 0.1f), red);
  return {colour, std::max(metal, cover(inner, emblem_size))};
}

// The globe's weather: white, opaque where the noise piles up, clear between; wraps across like
// the map, thinner towards the poles.
image_data clouds_map() {
  constexpr int width = 512, height = 256;
  image_data img{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      vec2 uv((static_cast<float>(x) + 0.5f) / width, (static_cast<float>(y) + 0.5f) / height);
      float lat = std::abs(uv.y * 2 - 1);
      float n = fractal_noise(uv, 6, 41) * 0.7f + fractal_noise(uv, 24, 9) * 0.3f;
      float a = glm::smoothstep(0.46f, 0.66f, n - lat * lat * 0.15f) * 0.92f;
      auto* px = &img.rgba[(std::size_t{static_cast<unsigned>(y)} * width + x) * 4];
      px[0] = px[1] = px[2] = 250;
      px[3] = static_cast<std::uint8_t>(a * 255 + 0.5f);
    }
  return img;
}

// A made-up world map, longitude across, latitude up: seas, green lowlands, brown uplands and
// ice at the poles. Its noise wraps across, so the seam does not show.
image_data earth_map() {
  constexpr int width = 512, height = 256;
  constexpr float sea_level = 0.5f, upland = 0.62f, ice_latitude = 0.82f;
  image_data img{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      vec2 uv((static_cast<float>(x) + 0.5f) / width, (static_cast<float>(y) + 0.5f) / height);
      float land = fractal_noise(uv, 4, 21);
      float detail = fractal_noise(uv, 16, 3);
      float lat = std::abs(uv.y * 2 - 1);
      vec3 c;
      if (lat + (detail - 0.5f) * 0.1f > ice_latitude) {
        c = vec3(0.92f, 0.95f, 0.98f);
      } else if (land < sea_level) {
        float depth = (sea_level - land) / sea_level;
        c = glm::mix(vec3(0.12f, 0.42f, 0.7f), vec3(0.04f, 0.16f, 0.42f),
                     std::min(depth * 3, 1.0f));
      } else {
        float h = std::min((land - sea_level) / (upland - sea_level), 1.0f);
        c = glm::mix(vec3(0.25f, 0.55f, 0.22f), vec3(0.55f, 0.45f, 0.28f), h);
        c *= 0.85f + 0.3f * detail;
      }
      for (int k = 0; k < 3; ++k)
        img.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + k] =
            static_cast<std::uint8_t>(std::lround(clamp(c[k], 0.0f, 1.0f) * 255));
      img.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 255;
    }
  return img;
}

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
  if (name == "earth") return earth_map();
  if (name == "clouds") return clouds_map();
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
  if (name == "ui/scope") return paint(scope_size, sniper_sight);
  if (name == "ui/key") return paint(icon_size, key_cap);
  if (name == "ui/pad_button") return paint(icon_size, pad_button);
  if (name == "ui/stick") return paint(icon_size, stick);
  if (name == "ui/emblem") return paint(emblem_size, emblem);
  if (name == "ui/plane")
    return paint(icon_size, [](vec2 p) { return white(cover(fighter(p), icon_size)); });
  if (name == "ui/band")  // a strip that fades out towards its ends and edges
    return paint(icon_size, [](vec2 p) {
      float across = 1 - glm::smoothstep(0.6f, 1.0f, std::abs(p.y));
      return white((1 - p.x * p.x) * across);
    });
  if (name == "ui/touch")  // a fingertip's ripple
    return paint(icon_size, [](vec2 p) {
      float dot = cover(circle(p, vec2(0), 0.3f), icon_size);
      float rings = std::max(cover(ring(p, vec2(0), 0.55f, 0.04f), icon_size) * 0.7f,
                             cover(ring(p, vec2(0), 0.82f, 0.03f), icon_size) * 0.4f);
      return white(std::max(dot * 0.9f, rings));
    });
  if (name == "ui/pause")
    return button_icon([](vec2 p) {
      return union_of({rounded_box(p, vec2(-0.22f, 0), vec2(0.1f, 0.4f), 0.04f),
                       rounded_box(p, vec2(0.22f, 0), vec2(0.1f, 0.4f), 0.04f)});
    });
  if (name == "ui/fire")  // a belt of three rounds, nothing like the sniper's sight
    return button_icon([](vec2 p) {
      auto round = [&](float x) {
        return union_of({rounded_box(p, {x, -0.2f}, {0.12f, 0.3f}, 0.03f),
                         circle(p, {x, 0.1f}, 0.12f), segment(p, {x, 0.1f}, {x, 0.32f}, 0.06f)});
      };
      return union_of({round(-0.3f), round(0), round(0.3f)});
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
