/*
 * Halves a picture repeatedly, each level made from the one before, until both sides are 1. A 5 x
 * 2 base gives 2 x 1, then 1 x 1.
 */
#include "platform/render/mip_chain.h"

#include <algorithm>
#include <cstddef>

namespace af {

namespace {
image_data half_of(const image_data& big) {
  image_data small;
  small.width = std::max(1, big.width / 2);
  small.height = std::max(1, big.height / 2);
  small.rgba.resize(static_cast<std::size_t>(small.width) * small.height * 4);
  auto at = [&](int x, int y, int c) {
    return big.rgba[(static_cast<std::size_t>(y) * big.width + x) * 4 + c];
  };
  for (int y = 0; y < small.height; ++y) {
    // The clamp matters when a side is 1 pixel: the same row is read twice and the divisor stays
    // 4.
    int y0 = 2 * y, y1 = std::min(2 * y + 1, big.height - 1);
    for (int x = 0; x < small.width; ++x) {
      int x0 = 2 * x, x1 = std::min(2 * x + 1, big.width - 1);
      for (int c = 0; c < 4; ++c) {
        int sum = at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c);
        // Adding 2 rounds to nearest, halves up: 0, 0, 1, 1 sums to 2 and gives 1.
        small.rgba[(static_cast<std::size_t>(y) * small.width + x) * 4 + c] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return small;
}
}  // namespace

std::vector<image_data> mip_chain(const image_data& base) {
  std::vector<image_data> levels;
  if (base.width < 1 || base.height < 1) return levels;
  for (;;) {
    const image_data& last = levels.empty() ? base : levels.back();
    if (last.width == 1 && last.height == 1) return levels;
    image_data next = half_of(last);
    levels.push_back(std::move(next));
  }
}

}  // namespace af
