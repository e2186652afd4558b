/*
 * Builds overlay triangles on the CPU, laying text out as one quad per visible glyph. The right
 * and up vectors set the plane, so the same code serves any orientation.
 */
#include "platform/gl/overlay_geometry.h"

#include "platform/gl/glyph_atlas.h"

namespace af {

namespace {
// Where the baseline sits below a line's centre, in character heights.
constexpr float baseline_drop = 0.36f;
}  // namespace

// Two triangles, a-b-c and a-c-d, without an index buffer; the origin is the lower left corner.
void append_quad(std::vector<overlay_vertex>& out, vec3 origin, vec3 right, vec3 up, vec2 uv_min,
                 vec2 uv_max, vec4 colour, vec4 shape) {
  overlay_vertex a{origin, {uv_min.x, uv_max.y}, colour, shape};
  overlay_vertex b{origin + right, {uv_max.x, uv_max.y}, colour, shape};
  overlay_vertex c{origin + right + up, {uv_max.x, uv_min.y}, colour, shape};
  overlay_vertex d{origin + up, {uv_min.x, uv_min.y}, colour, shape};
  out.insert(out.end(), {a, b, c, a, c, d});
}

void append_text(std::vector<overlay_vertex>& out, glyph_atlas& atlas, const text_item& t,
                 int raster_size, float scale, vec3 right, vec3 up) {
  if (!atlas.has_font()) return;
  std::vector<char32_t> codepoints = decode_utf8(t.text);
  float width = 0;
  // Measuring first centres the line and also rasterises every glyph, so any atlas growth comes
  // before the uvs are read below.
  for (char32_t cp : codepoints) width += atlas.find(cp, raster_size).advance;
  float pen = -width * 0.5f;
  // At raster size 20 the baseline lies 7.2 pixels below the centre.
  float baseline = -baseline_drop * static_cast<float>(raster_size);
  const vec4 shape(glyph_mode, 0, 0, 0);
  for (char32_t cp : codepoints) {
    const glyph& g = atlas.find(cp, raster_size);
    if (g.size.x > 0) {
      vec2 corner(pen + g.bearing.x, baseline + g.bearing.y - g.size.y);
      vec3 origin = t.position + (right * corner.x + up * corner.y) * scale;
      // Atlas rows run down the image, so the quad's top takes uv_min.y.
      append_quad(out, origin, right * g.size.x * scale, up * g.size.y * scale, g.uv_min, g.uv_max,
                  t.colour, shape);
    }
    pen += g.advance;
  }
}

}  // namespace af
