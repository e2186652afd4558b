/*
 * Turns reference-screen rectangles and points into pixels with pure functions that share no
 * state. The overloads without an anchor pick one from the reference x and forward to those that
 * take it. Height sets the scale, so the anchor only shifts things sideways; full-width rectangles
 * bypass it.
 */
#include "platform/ui/overlay_layout.h"

#include <algorithm>
#include <cmath>

namespace af {

namespace {
// The bounds are about 426.7 and 853.3.
overlay_anchor anchor_of_x(float x) {
  constexpr float third = overlay_reference_size.x / 3;
  if (x < third) return overlay_anchor::left;
  if (x > 2 * third) return overlay_anchor::right;
  return overlay_anchor::centre;
}

// On a 1600 x 720 screen the scale is 1, so a right-anchored x of 1180 lands at 1600 - 100 = 1500.
float place_x(float x, overlay_anchor a, float scale, float screen_width) {
  switch (a) {
    case overlay_anchor::left:
      return x * scale;
    case overlay_anchor::right:
      return screen_width - (overlay_reference_size.x - x) * scale;
    case overlay_anchor::centre:
      break;
  }
  return screen_width * 0.5f + (x - overlay_reference_size.x * 0.5f) * scale;
}
}  // namespace

overlay_anchor overlay_anchor_of(vec4 rect) { return anchor_of_x(rect.x + rect.z * 0.5f); }
overlay_anchor overlay_anchor_of(vec2 point) { return anchor_of_x(point.x); }

float overlay_scale(vec2 screen) { return screen.y / overlay_reference_size.y; }

vec4 overlay_rect_on_screen(vec4 rect, vec2 screen) {
  return overlay_rect_on_screen(rect, screen, overlay_anchor_of(rect));
}

vec4 overlay_rect_on_screen(vec4 rect, vec2 screen, overlay_anchor anchor) {
  float s = overlay_scale(screen);
  // Width and height scale separately here, so the picture's proportions change with the screen's
  // aspect.
  if (rect.z >= overlay_reference_size.x) {
    float sx = screen.x / overlay_reference_size.x;
    return {rect.x * sx, rect.y * s, rect.z * sx, rect.w * s};
  }
  return {place_x(rect.x, anchor, s, screen.x), rect.y * s, rect.z * s, rect.w * s};
}

vec4 square_texture_uv(vec4 rect) {
  float side = std::min(rect.z, rect.w);
  // An empty rectangle would divide by zero below.
  if (side <= 0) return {0, 0, 1, 1};
  // A 200 x 100 rectangle gives half spans 1 and 0.5: u runs from -0.5 to 1.5, v from 0 to 1.
  vec2 half_span = vec2(rect.z, rect.w) / (2 * side);
  return {0.5f - half_span.x, 0.5f - half_span.y, 0.5f + half_span.x, 0.5f + half_span.y};
}

vec2 overlay_point_on_screen(vec2 point, vec2 screen) {
  return overlay_point_on_screen(point, screen, overlay_anchor_of(point));
}

vec2 overlay_point_on_screen(vec2 point, vec2 screen, overlay_anchor anchor) {
  float s = overlay_scale(screen);
  return {place_x(point.x, anchor, s, screen.x), point.y * s};
}

bool taller_than_wide(vec2 drawable) { return drawable.y > drawable.x; }

vec4 game_area_of(vec2 drawable) {
  if (drawable.x >= drawable.y * narrowest_aspect) return {0, 0, drawable.x, drawable.y};
  // Whole pixels, so the area's edges and its picture's pixels line up.
  float height = std::floor(drawable.x / narrowest_aspect);
  // For 1001 x 1601 the height is 750 and the bars are 425 below, 426 above.
  return {0, std::floor((drawable.y - height) * 0.5f), drawable.x, height};
}

}  // namespace af
