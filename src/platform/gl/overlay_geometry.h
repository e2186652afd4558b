#pragma once
// Quads of the overlay and of 3D text: pictures, plain panels and glyphs share one vertex
// layout, so one stream holds them in drawing order and the shader tells them apart.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

namespace af {

class glyph_atlas;

enum overlay_mode { picture_mode = 0, glyph_mode = 1, panel_mode = 2 };

struct overlay_vertex {
  vec3 position;
  vec2 uv;
  vec4 colour;
  vec4 shape;  // mode, width, height, corner radius
};

// Two triangles spanning origin + right + up; uv_min at the top-left corner, uv_max at the
// bottom-right one.
void append_quad(std::vector<overlay_vertex>& out, vec3 origin, vec3 right, vec3 up, vec2 uv_min,
                 vec2 uv_max, vec4 colour, vec4 shape);

// One line of text centred on its position, its glyphs rasterised at `raster_size` pixels;
// `scale` turns those pixels into the target's units along right and up.
void append_text(std::vector<overlay_vertex>& out, glyph_atlas& atlas, const text_item& t,
                 int raster_size, float scale, vec3 right, vec3 up);

}  // namespace af
