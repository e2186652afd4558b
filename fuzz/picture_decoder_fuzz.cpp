// Picture files from any server: decoding never crashes or runs away, and a picture it gives
// is a PNG or JPEG whose header passed, within the limits, with every pixel's four bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/web/picture_decoder.h"

namespace {
void require(bool holds) {
  if (!holds) std::abort();
}
// Small limits, so the fuzzer's inputs reach them.
constexpr af::picture_limits limits{std::size_t{1} << 20, 256, 128 * 128};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  af::image_data picture;
  if (!af::decode_picture(bytes, limits, picture).empty()) {
    require(picture.rgba.empty());
    return 0;
  }
  af::picture_size header;
  require(af::check_picture_header(bytes, limits, header).empty());
  require(picture.width == header.width && picture.height == header.height);
  require(picture.width <= limits.max_side && picture.height <= limits.max_side);
  require(static_cast<long long>(picture.width) * picture.height <= limits.max_pixels);
  require(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
  return 0;
}
