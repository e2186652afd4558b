#pragma once
// Pictures as a server might send them, built in memory: valid files of every format the
// picture library knows, so a refusal is the game's own and not a decoding failure. Each has
// its top row red and the rest blue where the format has colours.
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace af::test {

namespace detail {
inline std::string big_endian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
inline std::string little_endian16(int v) {
  return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
inline std::string png_chunk(const char* type, const std::string& data) {
  const std::string typed = std::string(type, 4) + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                         static_cast<uInt>(typed.size()));
  return big_endian(static_cast<std::uint32_t>(data.size())) + typed +
         big_endian(static_cast<std::uint32_t>(crc));
}
inline std::string zlib_compressed(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), Z_BEST_SPEED);
  out.resize(size);
  return out;
}
inline void append_to(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}
inline std::vector<unsigned char> rgb_rows(int w, int h) {
  std::vector<unsigned char> p(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < p.size(); i += 3) {
    const bool top = i < static_cast<std::size_t>(w) * 3;
    p[i] = top ? 255 : 0;
    p[i + 2] = top ? 0 : 255;
  }
  return p;
}
}  // namespace detail

// An RGBA PNG with `bits` (8 or 16) per channel.
inline std::string png_picture(int w, int h, int bits = 8) {
  using detail::big_endian;
  std::string header = big_endian(static_cast<std::uint32_t>(w)) +
                       big_endian(static_cast<std::uint32_t>(h)) +
                       std::string{static_cast<char>(bits), 6, 0, 0, 0};
  const std::size_t sample = static_cast<std::size_t>(bits / 8);
  std::string raw;
  raw.reserve(static_cast<std::size_t>(h) * (1 + static_cast<std::size_t>(w) * 4 * sample));
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    const std::string red = std::string(sample, '\xff') + std::string(sample * 2, '\0');
    const std::string blue = std::string(sample * 2, '\0') + std::string(sample, '\xff');
    const std::string pixel = (y == 0 ? red : blue) + std::string(sample, '\xff');
    for (int x = 0; x < w; ++x) raw += pixel;
  }
  return "\x89PNG\r\n\x1a\n" + detail::png_chunk("IHDR", header) +
         detail::png_chunk("IDAT", detail::zlib_compressed(raw)) + detail::png_chunk("IEND", "");
}

inline std::string jpeg_picture(int w, int h) {
  std::string out;
  const std::vector<unsigned char> rgb = detail::rgb_rows(w, h);
  stbi_write_jpg_to_func(&detail::append_to, &out, w, h, 3, rgb.data(), 95);
  return out;
}

// A two-colour GIF. Every pixel is sent as a clear code and a literal, so the code width never
// grows: no compression, but any decoder reads it.
inline std::string gif_picture(int w, int h) {
  using detail::little_endian16;
  std::string g = "GIF89a" + little_endian16(w) + little_endian16(h) + "\x80" +
                  std::string("\0\0", 2) + std::string("\xff\0\0\0\0\xff", 6) + "\x2c" +
                  little_endian16(0) + little_endian16(0) + little_endian16(w) +
                  little_endian16(h) + std::string("\0\x02", 2);
  constexpr int clear = 4, end = 5, code_bits = 3;
  std::string data;
  std::uint32_t bits = 0;
  int held = 0;
  auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << held;
    held += code_bits;
    while (held >= 8) {
      data += static_cast<char>(bits & 0xff);
      bits >>= 8;
      held -= 8;
    }
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      put(clear);
      put(y == 0 ? 0 : 1);
    }
  put(end);
  if (held > 0) data += static_cast<char>(bits & 0xff);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    g += static_cast<char>(block.size()) + block;
  }
  return g + std::string("\0\x3b", 2);
}

// A Radiance HDR picture, flat (not run-length) scanlines of grey.
inline std::string hdr_picture(int w, int h) {
  return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " +
         std::to_string(w) + "\n" +
         std::string(static_cast<std::size_t>(w) * h * 4, '\x80');
}

// A valid PNG header whose pixel data inflates to `inflated` bytes of zeros, far past the
// picture it claims.
inline std::string png_inflating_to(int w, int h, std::size_t inflated) {
  const std::string header = detail::big_endian(static_cast<std::uint32_t>(w)) +
                             detail::big_endian(static_cast<std::uint32_t>(h)) +
                             std::string{8, 6, 0, 0, 0};
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string out(std::size_t{1} << 16, '\0'), idat;
  for (std::size_t sent = 0; sent < inflated; sent += zeros.size()) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = sent + zeros.size() >= inflated ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return "\x89PNG\r\n\x1a\n" + detail::png_chunk("IHDR", header) +
         detail::png_chunk("IDAT", idat) + detail::png_chunk("IEND", "");
}

// A binary PNM picture.
inline std::string pnm_picture(int w, int h) {
  std::string p = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  const std::vector<unsigned char> rgb = detail::rgb_rows(w, h);
  return p + std::string(rgb.begin(), rgb.end());
}

// Only a PNG's signature and header: a picture too large to decode.
inline std::string png_header_only(int w, int h) {
  const std::string header = detail::big_endian(static_cast<std::uint32_t>(w)) +
                             detail::big_endian(static_cast<std::uint32_t>(h)) +
                             std::string{8, 6, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + detail::png_chunk("IHDR", header) + std::string(64, '\0');
}

}  // namespace af::test
