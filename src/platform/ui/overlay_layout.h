#pragma once
// Where the overlay lands on the real screen. Pictures and labels are placed on a 1280 x 720
// reference screen; the real one scales them by its height, and each keeps to the screen edge
// it belongs to: whatever lies in the left third of the reference keeps its distance from the
// left edge, the right third from the right edge, the middle from the centre. Whatever spans
// the whole reference width spans the whole screen. Drawing and clicks use the same mapping.
#include "platform/core/math.h"

namespace af {

inline constexpr vec2 overlay_reference_size{1280, 720};

float overlay_scale(vec2 screen);
// x, y, width, height in pixels from the bottom-left corner.
vec4 overlay_rect_on_screen(vec4 rect, vec2 screen);
vec2 overlay_point_on_screen(vec2 point, vec2 screen);
// Texture coordinates (u, v at the bottom-left, u, v at the top-right) that draw a square
// texture as the square of the rectangle's shorter side, centred; beyond 0..1 the texture's
// edge pixels are repeated.
vec4 square_texture_uv(vec4 rect);

}  // namespace af
