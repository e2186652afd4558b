#pragma once
// Where the overlay lands on the real screen. Pictures and labels are placed on a 1280 x 720
// reference screen; the real one scales them by its height, and each keeps to the screen edge
// it belongs to: whatever lies in the left third of the reference keeps its distance from the
// left edge, the right third from the right edge, the middle from the centre. Whatever spans
// the whole reference width spans the whole screen. What lies on a panel keeps to the panel's
// edge, so a panel moves whole (see ui_image::anchor). Drawing and clicks use the same mapping.
#include "platform/core/math.h"

namespace af {

inline constexpr vec2 overlay_reference_size{1280, 720};

enum class overlay_anchor { left, centre, right };

// The edge a rectangle or a point of the reference screen keeps to, by its centre.
overlay_anchor overlay_anchor_of(vec4 rect);
overlay_anchor overlay_anchor_of(vec2 point);

float overlay_scale(vec2 screen);
// x, y, width, height in pixels from the bottom-left corner.
vec4 overlay_rect_on_screen(vec4 rect, vec2 screen);
vec4 overlay_rect_on_screen(vec4 rect, vec2 screen, overlay_anchor anchor);
vec2 overlay_point_on_screen(vec2 point, vec2 screen);
vec2 overlay_point_on_screen(vec2 point, vec2 screen, overlay_anchor anchor);
// Texture coordinates (u, v at the bottom-left, u, v at the top-right) that draw a square
// texture as the square of the rectangle's shorter side, centred; beyond 0..1 the texture's
// edge pixels are repeated.
vec4 square_texture_uv(vec4 rect);

// The game keeps to screens from 4:3 wider. On a narrower one (a phone held upright) it plays
// in the widest 4:3 strip across the middle, with bars above and below: x, y, width, height
// of that area in the drawable's pixels from the bottom-left. Drawing, clicks and touches all
// go through this area; the game sees its size as the screen.
inline constexpr float narrowest_aspect = 4.0f / 3.0f;
vec4 game_area_of(vec2 drawable);
// Held upright: the game asks to be turned.
bool taller_than_wide(vec2 drawable);

}  // namespace af
