#pragma once
// Pictures made in code, by the names particles, trails and the overlay use: "white" (1 x 1),
// "particle_soft" (a round soft dot), "particle_spark" (a hot point with a glow), "smoke" (a
// ragged puff), "noise" (a tiling grey detail texture for the land), "earth" (a made-up world map
// for the menu's globe, 2 : 1) and the overlay's "ui/..." pictures (buttons, bars, panels, icons,
// key caps, the sniper sight, the emblem, the boundary warning). White where the tint should
// show, the shape in alpha; rows bottom to top. An unknown name gives a 0 x 0 image.
#include <cstdint>
#include <string_view>
#include <vector>

namespace af {

struct image_data {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, the bottom row first
};

image_data generate_texture(std::string_view name);

}  // namespace af
