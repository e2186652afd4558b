#include "platform/web/picture_decoder.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace af {

namespace {
constexpr std::size_t png_chunks_start = 8;
constexpr std::size_t png_chunk_frame = 12;  // length, type and check around the data

std::uint32_t big_endian32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// The most bytes a PNG's pixel data may inflate to, from its checked header: every row's
// filter byte and samples, with room for an interlaced picture's seven passes.
std::size_t png_raw_bytes(std::string_view b) {
  const std::size_t w = big_endian32(b, 16), h = big_endian32(b, 20);
  const std::size_t bits = static_cast<std::uint8_t>(b[24]);
  constexpr std::size_t channels_of_colour[] = {1, 0, 3, 1, 2, 0, 4};
  const std::size_t colour = static_cast<std::uint8_t>(b[25]);
  const std::size_t channels = colour < std::size(channels_of_colour) ? channels_of_colour[colour] : 4;
  const std::size_t row = (w * channels * bits + 7) / 8;
  return h * (row + 1) + 4 * h + 64;
}

// A PNG's pixel data can inflate far past the picture it claims (three megabytes of zeros
// become three gigabytes), and the picture library keeps all of it. Count it first and stop at
// what the header's picture needs. A chunk that claims more bytes than the file holds is refused
// here too: the picture library makes room for the claim first (59 bytes asked for 2 GiB).
// Other broken data is left to the decoder to name.
std::string png_inflates_within(std::string_view b, std::size_t most) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "picture does not decode: no memory";
  std::array<Bytef, std::size_t{1} << 16> scratch;
  std::size_t total = 0;
  int result = Z_OK;
  for (std::size_t at = png_chunks_start; result == Z_OK && at + 8 <= b.size();) {
    const std::size_t length = big_endian32(b, at);
    if (b.substr(at + 4, 4) == "IEND") break;
    if (b.size() - at < png_chunk_frame || length > b.size() - at - png_chunk_frame) {
      inflateEnd(&z);
      return "picture does not decode: a PNG chunk runs past the end of the file";
    }
    if (b.substr(at + 4, 4) == "IDAT") {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + at + 8));
      z.avail_in = static_cast<uInt>(length);
      do {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        result = inflate(&z, Z_NO_FLUSH);
        total += scratch.size() - z.avail_out;
      } while (result == Z_OK && total <= most && (z.avail_in > 0 || z.avail_out == 0));
      if (total > most) break;
    }
    at += png_chunk_frame + length;
  }
  inflateEnd(&z);
  if (total > most)
    return "PNG whose pixel data inflates to more than the " + std::to_string(most) +
           " bytes its header needs";
  return {};
}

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
  picture_size size;
  if (std::string refused = check_picture_file(bytes, limits, size); !refused.empty())
    return refused;
  if (bytes.starts_with("\x89PNG"))
    if (std::string refused = png_inflates_within(bytes, png_raw_bytes(bytes)); !refused.empty())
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
