#include "platform/ui/ui_image.h"

namespace af {

bool ui_image::hit_test(vec2 point) const {
  return point.x >= rect.x && point.x < rect.x + rect.z && point.y >= rect.y &&
         point.y < rect.y + rect.w;
}

}  // namespace af
