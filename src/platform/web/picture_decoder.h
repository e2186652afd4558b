#pragma once
// Pictures from servers: PNG and JPEG only, 8 bits per channel, no larger than a screen needs.
// The header is read first, so a small file that claims a huge or costly picture is refused
// before a pixel is decoded.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/render/generated_texture.h"

namespace af {

// Largest picture a download accepts: its file, each side, and all its pixels (a 2560 x 1440
// screen's worth fits, 4096 x 4096 does not).
struct picture_limits {
  std::size_t max_bytes = std::size_t{8} << 20;
  int max_side = 4096;
  long long max_pixels = 4096 * 1024;
};

struct picture_size {
  int width = 0;
  int height = 0;
};

// Empty when the bytes begin a PNG or JPEG of 8 bits per channel (any bit depth for a palette)
// within the limits, with its size in `size`; else why the picture is refused.
std::string check_picture_header(std::string_view bytes, const picture_limits& limits,
                                 picture_size& size);

// The header check, then the pixels as RGBA with the bottom row first. Empty when it went well.
std::string decode_picture(std::string_view bytes, const picture_limits& limits,
                           image_data& out);

}  // namespace af
