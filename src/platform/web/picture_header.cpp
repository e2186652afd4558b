/*
 * Finds a picture's size and bit depth from its leading bytes alone and holds them to the caller's
 * limits. The signature picks the PNG or JPEG reader, each of which fills in the size or returns a
 * reason; the limits are tested only once a reader succeeds. A whole file has its byte count
 * tested before that.
 */
#include "platform/web/picture_header.h"

#include <cstdint>

namespace af {

namespace {
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr std::size_t png_header_end = 8 + 8 + 13;  // signature, chunk length and type, IHDR
constexpr int png_palette = 3;
constexpr int taken_bits = 8;

// Does not check the range, so callers test the length first. The cast keeps a byte of 0x80 or
// more from being sign-extended; the bytes 01 00 give 256.
std::uint32_t big_endian(std::string_view b, std::size_t at, std::size_t count) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

std::string bits_refused(const char* format, int bits) {
  return std::string(format) + " of " + std::to_string(bits) + " bits per channel; only " +
         std::to_string(taken_bits) + " are taken";
}

std::string png_header(std::string_view b, picture_size& size) {
  // The length test must come first: it keeps every fixed offset below, up to the colour type at
  // 25, inside the data.
  if (b.size() < png_header_end || b.substr(12, 4) != "IHDR" || big_endian(b, 8, 4) != 13)
    return "PNG without its header";
  const std::uint32_t w = big_endian(b, 16, 4), h = big_endian(b, 20, 4);
  // Keeps the casts to int from turning negative. A zero side passes here and is refused by
  // within_limits.
  if (w > INT32_MAX || h > INT32_MAX) return "PNG of more than 2^31 pixels on a side";
  size = {static_cast<int>(w), static_cast<int>(h)};
  const int bits = static_cast<std::uint8_t>(b[24]);
  const int colour = static_cast<std::uint8_t>(b[25]);
  // Palette indexes may be narrower than 8 bits because the colours they select have 8 bits per
  // channel.
  if (bits != taken_bits && !(colour == png_palette && bits < taken_bits))
    return bits_refused("PNG", bits);
  return {};
}

// Frame headers: baseline, extended, progressive and the rest, but not the Huffman table (C4),
// the arithmetic conditioning (CC) and the reserved C8.
bool starts_frame(std::uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool stands_alone(std::uint8_t marker) { return (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01; }

std::string jpeg_header(std::string_view b, picture_size& size) {
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    if (static_cast<std::uint8_t>(b[at]) != 0xff) return "JPEG with a broken segment";
    const auto marker = static_cast<std::uint8_t>(b[at + 1]);
    at += 2;
    if (marker == 0xff) {  // fill byte
      // Two bytes were skipped, but the second 0xff may itself begin the marker, so step back one.
      --at;
      continue;
    }
    if (stands_alone(marker)) continue;
    if (marker == 0xd9 || marker == 0xda) break;  // end, or scan data before any frame header
    if (at + 2 > b.size()) break;
    const std::size_t length = big_endian(b, at, 2);
    // The length counts its own two bytes but not the marker, so a smaller one could not lead to
    // the next segment. With the length field at 4 and a length of 16, the next marker is at 20.
    if (length < 2) return "JPEG with a broken segment";
    if (starts_frame(marker)) {
      if (at + 7 > b.size()) break;
      const int bits = static_cast<std::uint8_t>(b[at + 2]);
      // After the length come one byte of bit depth, then the height, then the width, hence the
      // swapped offsets.
      size = {static_cast<int>(big_endian(b, at + 5, 2)), static_cast<int>(big_endian(b, at + 3, 2))};
      if (bits != taken_bits) return bits_refused("JPEG", bits);
      return {};
    }
    at += length;
  }
  return "JPEG without a frame header";
}

std::string within_limits(const picture_size& s, const picture_limits& limits) {
  const std::string named =
      "picture of " + std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels";
  if (s.width <= 0 || s.height <= 0) return named + " is empty";
  if (s.width > limits.max_side || s.height > limits.max_side)
    return named + " is larger than " + std::to_string(limits.max_side) + " on a side";
  // Widened before multiplying so large sides cannot overflow an int. By default 4096 x 1024 is
  // exactly at the limit and passes; 4096 x 1025 does not.
  if (static_cast<long long>(s.width) * s.height > limits.max_pixels)
    return named + " has more than " + std::to_string(limits.max_pixels) + " pixels";
  return {};
}

}  // namespace

std::string check_picture_header(std::string_view bytes, const picture_limits& limits,
                                 picture_size& size) {
  std::string problem;
  if (bytes.starts_with(png_signature))
    problem = png_header(bytes, size);
  else if (bytes.starts_with("\xff\xd8"))
    problem = jpeg_header(bytes, size);
  else
    return "not a PNG or JPEG";
  return problem.empty() ? within_limits(size, limits) : problem;
}

std::string check_picture_file(std::string_view bytes, const picture_limits& limits,
                               picture_size& size) {
  if (bytes.size() > limits.max_bytes)
    return "picture of more than " + std::to_string(limits.max_bytes) + " bytes";
  return check_picture_header(bytes, limits, size);
}

}  // namespace af
