// A contact sheet of aircraft templates as the game builds them, drawn in software: the body
// model with its tint, propellers and flames, from the front quarter, from the chase camera's
// place behind and from above. For looking at the generated models without a window.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

#include "platform/render/mesh_library.h"

namespace {

using namespace af;
using json = nlohmann::json;

constexpr int cell_w = 240, cell_h = 180;
// Fixed in model space: the view turn is never applied to it, so a surface keeps the same
// brightness in all three views.
const vec3 sun = glm::normalize(vec3(0.35f, 0.8f, -0.45f));

// Callers count y upwards from the bottom, while both buffers are stored top row first as PNG
// wants. Every depth starts at 1e30, so the first surface drawn at a pixel wins. rgb must stay
// declared before depth, whose size is taken from it.
struct canvas {
  int w, h;
  std::vector<unsigned char> rgb;
  std::vector<float> depth;
  canvas(int width, int height)
      : w(width),
        h(height),
        rgb(static_cast<std::size_t>(width) * height * 3),
        depth(rgb.size() / 3, 1e30f) {}
  void put(int x, int y, vec3 c) {  // y up
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::size_t i = (static_cast<std::size_t>(h - 1 - y) * w + x) * 3;
    for (int k = 0; k < 3; ++k)
      rgb[i + k] = static_cast<unsigned char>(std::clamp(c[k], 0.0f, 1.0f) * 255);
  }
};

// The mesh is borrowed from the library, which has to outlive the part.
struct part {
  const mesh_data* mesh;
  glm::mat4 model;
  vec4 colour;
  bool flame;
};

vec3 read3(const json& n, const char* key, vec3 fallback) {
  return n.contains(key) ? vec3(n[key][0], n[key][1], n[key][2]) : fallback;
}

// The drawn parts under plane_body, placed as the scene would place them.
void collect(const json& n, glm::mat4 parent, mesh_library& lib, std::vector<part>& out,
             bool body) {
  // Scale applies first, then rotation, then translation, then the parent's matrix, so children
  // inherit all three.
  glm::mat4 m = parent * glm::translate(glm::mat4(1), read3(n, "position", vec3(0))) *
                glm::mat4_cast(quat_from_euler(read3(n, "rotation", vec3(0)))) *
                glm::scale(glm::mat4(1), read3(n, "scale", vec3(1)));
  // Once true it holds for the whole subtree; nodes above plane_body draw nothing but still pass
  // their transform down.
  body = body || n.value("name", "") == "plane_body";
  if (body && n.contains("components"))
    for (const json& c : n["components"])
      if (c["type"] == "renderer" && c.value("enabled", true))
        if (const mesh_data* mesh = lib.find(c.value("mesh", "box")))
          out.push_back({mesh, m,
                         c.contains("colour")
                             ? vec4(c["colour"][0], c["colour"][1], c["colour"][2], c["colour"][3])
                             : vec4(1),
                         c.value("mesh", "") == "flame"});
  if (n.contains("children"))
    for (const json& child : n["children"]) collect(child, m, lib, out, body);
}

// How far the airframe reaches from its centre; flames flicker, so they do not count.
float reach(const std::vector<part>& parts) {
  // Measured from the origin as a sphere's radius, which no view rotation changes, so one value
  // fits all three views.
  float r = 0;
  for (const part& p : parts)
    if (!p.flame)
      for (const mesh_vertex& v : p.mesh->vertices)
        r = std::max(r, glm::length(vec3(p.model * vec4(v.position, 1))));
  return r;
}

// Orthographic, looking along +z after turning the model; back faces culled by their winding.
void draw(canvas& img, const std::vector<part>& parts, int x0, int y0, float yaw, float pitch,
          float radius) {
  // Yaw acts before pitch. At pitch -90 the model's +z points up the screen and greater height
  // becomes smaller z, which counts as nearer.
  glm::mat4 view = glm::rotate(glm::mat4(1), glm::radians(pitch), vec3(1, 0, 0)) *
                   glm::rotate(glm::mat4(1), glm::radians(yaw), vec3(0, 1, 0));
  // The radius spans 0.46 of the shorter cell side: 180 * 0.46 = 82.8 pixels, leaving about 7
  // before the edge. Flames may reach further and are cut at the cell.
  float scale = static_cast<float>(std::min(cell_w, cell_h)) * 0.46f / radius;
  for (const part& p : parts) {
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling.
    glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(p.model)));
    const auto& idx = p.mesh->indices;
    for (std::size_t t = 0; t < idx.size(); t += 3) {
      vec3 s[3], col[3];
      for (int k = 0; k < 3; ++k) {
        const mesh_vertex& v = p.mesh->vertices[idx[t + k]];
        vec3 c = vec3(view * p.model * vec4(v.position, 1));
        s[k] = {x0 + cell_w * 0.5f + c.x * scale, y0 + cell_h * 0.5f + c.y * scale, c.z};
        float light =
            0.4f + 0.6f * std::max(0.0f, glm::dot(glm::normalize(normals * v.normal), sun));
        col[k] = vec3(v.colour) * vec3(p.colour) * light;
      }
      // Twice the signed area: (0,0), (1,0), (0,1) gives +1, and the reverse order -1. Skipping
      // zero also protects the divisions by area below.
      float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
      if (area <= 0) continue;  // counter-clockwise on screen is the front
      // Clamping the box to the cell keeps a triangle out of its neighbours and keeps the
      // unchecked depth index in range.
      int lo_x = std::max(x0, static_cast<int>(std::min({s[0].x, s[1].x, s[2].x})));
      int hi_x =
          std::min(x0 + cell_w - 1, static_cast<int>(std::max({s[0].x, s[1].x, s[2].x})) + 1);
      int lo_y = std::max(y0, static_cast<int>(std::min({s[0].y, s[1].y, s[2].y})));
      int hi_y =
          std::min(y0 + cell_h - 1, static_cast<int>(std::max({s[0].y, s[1].y, s[2].y})) + 1);
      for (int y = lo_y; y <= hi_y; ++y)
        for (int x = lo_x; x <= hi_x; ++x) {
          float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
          // Each weight is the share of the area opposite its corner; a negative one means the
          // pixel's centre lies outside the triangle.
          float w0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
          float w1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
          float w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
          // Must flip y exactly as put does, so that depth and colour refer to the same pixel.
          float& d = img.depth[static_cast<std::size_t>(img.h - 1 - y) * img.w + x];
          if (z >= d) continue;
          d = z;
          img.put(x, y, col[0] * w0 + col[1] * w1 + col[2] * w2);
        }
    }
  }
}

void label(canvas& img, int x, int y, const std::string& text) {
  static char buffer[60000];
  int quads =
      stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
  const auto* v = reinterpret_cast<const float*>(buffer);
  // A quad is four 16-byte vertices, hence 16 floats; v[0], v[1] is its top left corner, v[4] its
  // right edge and v[9] its bottom. Font y runs down, so it is subtracted, and each font pixel
  // becomes a 2 by 2 block.
  for (int q = 0; q < quads; ++q, v += 16)
    for (int yy = static_cast<int>(v[1]); yy < static_cast<int>(v[9]); ++yy)
      for (int xx = static_cast<int>(v[0]); xx < static_cast<int>(v[4]); ++xx)
        for (int d = 0; d < 4; ++d) img.put(x + xx * 2 + d % 2, y - yy * 2 - d / 2, vec3(0.05f));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: mesh_preview CONTENT_DIR OUT.png TEMPLATE...\n");
    return 2;
  }
  std::string content = argv[1];
  std::vector<std::string> names(argv + 3, argv + argc);
  log_service log;
  log.echo_to_stderr = true;
  mesh_library library(content, log);
  constexpr int per_row = 2, views = 3;
  // Rounds up: three templates at two per row give (3 + 1) / 2 = 2 rows.
  int rows = static_cast<int>((names.size() + per_row - 1) / per_row);
  canvas img(per_row * views * cell_w, rows * cell_h);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.put(x, y,
              vec3(0.58f, 0.7f, 0.86f) + vec3(0.16f) * (static_cast<float>(y % cell_h) / cell_h));
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::ifstream in(content + "/templates/" + names[i] + ".json");
    // One missing template ends the run before any picture is written.
    if (!in) {
      std::fprintf(stderr, "%s: no such template\n", names[i].c_str());
      return 1;
    }
    json root = json::parse(in)["objects"][0];
    // Without its position the root falls back to zero, which centres the aircraft on the origin
    // that reach and draw measure from.
    root.erase("position");
    std::vector<part> parts;
    collect(root, glm::mat4(1), library, parts, false);
    float radius = reach(parts);
    int x0 = static_cast<int>(i % per_row) * views * cell_w;
    // Rows count down from the top: with four templates, the last (i = 3) gets x0 = 720 and y0 =
    // 0, the bottom right.
    int y0 = (rows - 1 - static_cast<int>(i / per_row)) * cell_h;
    draw(img, parts, x0, y0, 145, -28, radius);             // front quarter, from above
    draw(img, parts, x0 + cell_w, y0, 25, -16, radius);     // behind, where the chase camera sits
    draw(img, parts, x0 + 2 * cell_w, y0, 0, -90, radius);  // plan, nose up
    char size[32];
    // Twice the farthest vertex's distance from the origin, so not necessarily the wingspan.
    std::snprintf(size, sizeof size, "  %.1f units across", 2 * radius);
    label(img, x0 + 6, y0 + cell_h - 6, names[i] + size);
  }
  // The writer returns nonzero on success, turned here into exit code 0.
  return stbi_write_png(argv[2], img.w, img.h, 3, img.rgb.data(), img.w * 3) ? 0 : 1;
}
