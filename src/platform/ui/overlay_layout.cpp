#include "platform/ui/overlay_layout.h"

#include <algorithm>

namespace af {

namespace {
enum class anchor { left, centre, right };

anchor anchor_of(float x) {
  constexpr float third = overlay_reference_size.x / 3;
  if (x < third) return anchor::left;
  if (x > 2 * third) return anchor::right;
  return anchor::centre;
}

float place_x(float x, anchor a, float scale, float screen_width) {
  switch (a) {
    case anchor::left:
      return x * scale;
    case anchor::right:
      return screen_width - (overlay_reference_size.x - x) * scale;
    case anchor::centre:
      break;
  }
  return screen_width * 0.5f + (x - overlay_reference_size.x * 0.5f) * scale;
}
}  // namespace

float overlay_scale(vec2 screen) { return screen.y / overlay_reference_size.y; }

vec4 overlay_rect_on_screen(vec4 rect, vec2 screen) {
  float s = overlay_scale(screen);
  if (rect.z >= overlay_reference_size.x) {
    float sx = screen.x / overlay_reference_size.x;
    return {rect.x * sx, rect.y * s, rect.z * sx, rect.w * s};
  }
  anchor a = anchor_of(rect.x + rect.z * 0.5f);
  return {place_x(rect.x, a, s, screen.x), rect.y * s, rect.z * s, rect.w * s};
}

vec4 square_texture_uv(vec4 rect) {
  float side = std::min(rect.z, rect.w);
  if (side <= 0) return {0, 0, 1, 1};
  vec2 half_span = vec2(rect.z, rect.w) / (2 * side);
  return {0.5f - half_span.x, 0.5f - half_span.y, 0.5f + half_span.x, 0.5f + half_span.y};
}

vec2 overlay_point_on_screen(vec2 point, vec2 screen) {
  float s = overlay_scale(screen);
  return {place_x(point.x, anchor_of(point.x), s, screen.x), point.y * s};
}

}  // namespace af
