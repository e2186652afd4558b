/*
 * Checks how a picture is reduced to its mip levels. Small RGBA pictures are built in memory and
 * passed to mip_chain, whose result holds the reduced levels without the source itself. One table
 * of cases pins the level sizes; two more tests pin the averaged pixel values.
 */
#include "platform/render/mip_chain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace af {
namespace {

image_data picture(int w, int h, std::uint8_t value = 0) {
  image_data p;
  p.width = w;
  p.height = h;
  // The cast makes the whole product a std::size_t; a 0 by 0 picture gets an empty buffer.
  p.rgba.assign(static_cast<std::size_t>(w) * h * 4, value);
  return p;
}

std::vector<std::uint8_t> pixel(const image_data& p, int x, int y) {
  auto at = p.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * p.width + x) * 4;
  return {at, at + 4};
}

struct size_case {
  std::string name;
  int width, height;
  std::vector<std::pair<int, int>> levels;
};

void PrintTo(const size_case& c, std::ostream* os) { *os << c.name; }

class mip_chain_sizes : public testing::TestWithParam<size_case> {};

TEST_P(mip_chain_sizes, halve_down_to_one_pixel) {
  const size_case& c = GetParam();
  std::vector<image_data> levels = mip_chain(picture(c.width, c.height));
  std::vector<std::pair<int, int>> sizes;
  for (const image_data& l : levels) {
    sizes.emplace_back(l.width, l.height);
    EXPECT_EQ(l.rgba.size(), static_cast<std::size_t>(l.width) * l.height * 4);
  }
  EXPECT_EQ(sizes, c.levels);
}

// Sides halve rounding down but stay at least 1: 5 x 3 gives 2 x 1, then 1 x 1. A 1 x 1 or empty
// picture gives no levels.
INSTANTIATE_TEST_SUITE_P(
    pictures, mip_chain_sizes,
    testing::Values(size_case{"square_of_4", 4, 4, {{2, 2}, {1, 1}}},
                    size_case{"wide_2_to_1", 8, 4, {{4, 2}, {2, 1}, {1, 1}}},
                    size_case{"odd_sides", 5, 3, {{2, 1}, {1, 1}}},
                    size_case{"one_row", 4, 1, {{2, 1}, {1, 1}}},
                    size_case{"one_pixel", 1, 1, {}}, size_case{"empty", 0, 0, {}}),
    [](const testing::TestParamInfo<size_case>& i) { return i.param.name; });

TEST(mip_chain, each_pixel_is_the_mean_of_the_four_it_covers_alpha_too) {
  image_data p = picture(2, 2);
  // Each channel has two 255s and two 0s, so its mean is 510 / 4 = 127.5 and the expected 128
  // shows rounding up. Colour is averaged without weighting by alpha.
  const std::uint8_t corners[4][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 0}};
  for (int i = 0; i < 4; ++i)
    std::copy(corners[i], corners[i] + 4, p.rgba.begin() + i * 4);
  std::vector<image_data> levels = mip_chain(p);
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(pixel(levels[0], 0, 0), (std::vector<std::uint8_t>{128, 128, 128, 128}));
}

TEST(mip_chain, an_odd_last_column_is_left_out_and_each_level_keeps_its_own_corner) {
  // A bright column at x = 4 of a 5 x 2 picture falls outside the 2 x 1 level's pairs.
  image_data p = picture(5, 2);
  for (int y = 0; y < 2; ++y) p.rgba[(static_cast<std::size_t>(y) * 5 + 4) * 4] = 255;
  // Green in the left 2 x 2, so the level's two pixels differ.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) p.rgba[(static_cast<std::size_t>(y) * 5 + x) * 4 + 1] = 200;
  std::vector<image_data> levels = mip_chain(p);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(pixel(levels[0], 0, 0), (std::vector<std::uint8_t>{0, 200, 0, 0}));
  EXPECT_EQ(pixel(levels[0], 1, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // The two pixels above average to (200 + 0) / 2 = 100; the bright column has left no red behind.
  EXPECT_EQ(pixel(levels[1], 0, 0), (std::vector<std::uint8_t>{0, 100, 0, 0}));
}

}  // namespace
}  // namespace af
