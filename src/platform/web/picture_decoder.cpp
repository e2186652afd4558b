#include "platform/web/picture_decoder.h"

#include <stb/stb_image.h>

#include <cstring>

namespace af {

namespace {
// Rows bottom to top, as the renderer's pictures are.
image_data flipped(const unsigned char* top_first, int w, int h) {
  image_data out;
  out.width = w;
  out.height = h;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(out.rgba.data() + row * static_cast<std::size_t>(h - 1 - y),
                top_first + row * static_cast<std::size_t>(y), row);
  return out;
}
}  // namespace

std::string decode_picture(std::string_view bytes, const picture_limits& limits,
                           image_data& out) {
  if (bytes.size() > limits.max_bytes)
    return "picture of more than " + std::to_string(limits.max_bytes) + " bytes";
  picture_size size;
  if (std::string refused = check_picture_header(bytes, limits, size); !refused.empty())
    return refused;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return std::string("picture does not decode: ") + stbi_failure_reason();
  out = flipped(pixels, w, h);
  stbi_image_free(pixels);
  return {};
}

}  // namespace af
