#pragma once
// The first bytes of a picture from a server: it must be a PNG or JPEG of 8 bits per channel,
// no larger than a screen needs. Read before a pixel is decoded, so a small file that claims a
// huge or costly picture is refused at once; needs no picture library.
#include <cstddef>
#include <string>
#include <string_view>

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
// A whole downloaded file: no more bytes than the limit, then its header.
std::string check_picture_file(std::string_view bytes, const picture_limits& limits,
                               picture_size& size);

}  // namespace af
