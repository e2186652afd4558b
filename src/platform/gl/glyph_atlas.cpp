/*
 * Rasterises glyphs on demand and packs them into a single image, left to right on shelves. A
 * lookup that misses the map renders the glyph, reserves a place, copies the pixels in and widens
 * the dirty row range, which the uploader later collects and clears. If the font cannot be opened
 * the face stays null and lookups give empty glyphs instead of failing. Growing the image changes
 * the uvs of stored glyphs, so uvs copied out earlier no longer fit it.
 */
#include "platform/gl/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/log_service.h"

namespace af {

namespace {
// The height doubles from 512 and may reach exactly this value; the next doubling is refused and
// the glyph stays without a picture.
constexpr int max_atlas_height = 8192;
constexpr int size_step = 2;
constexpr int min_size = 4;
constexpr char32_t replacement = 0xFFFD;

FT_Face face_of(void* f) { return static_cast<FT_Face>(f); }

// The player sees it on the terminal; the log keeps it.
void report(log_service& log, const std::string& line) {
  log.warning(line);
  std::fprintf(stderr, "airfight: %s\n", line.c_str());
}
}  // namespace

// The lead byte tells how many continuation bytes follow. C3 A9 has one: the mask 0x3F >> 1 keeps
// 3, and (3 << 6) | 0x29 gives U+00E9.
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    // Also catches a sequence cut off by the end of the text, so the loop below cannot read past
    // it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(replacement);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (n & 0x3F);
    }
    out.push_back(ok ? cp : replacement);
    // After a broken sequence only the lead byte is skipped, so C3 41 gives U+FFFD and then 'A'.
    i += ok ? extra + 1 : 1;
  }
  return out;
}

glyph_atlas::glyph_atlas(const std::filesystem::path& font, log_service& log)
    : pixels_(static_cast<std::size_t>(width_ * height_), 0) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    report(log, "text: FreeType does not start; drawing without text");
    return;
  }
  // Stored before the font is checked, so the destructor frees the library even when a later step
  // returns early.
  library_ = lib;
  FT_Face face = nullptr;
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(font, ec).type();
  if (type == std::filesystem::file_type::not_found) {
    report(log, "text: font not found: " + font.string() +
                    " (install fonts-wqy-microhei or set the font path); drawing without text");
    return;
  }
  // FreeType would wait on a pipe for a writer.
  if (type != std::filesystem::file_type::regular) {
    report(log, "text: the font is not a regular file (a device or a pipe?): " + font.string() +
                    "; drawing without text");
    return;
  }
  if (FT_New_Face(lib, font.c_str(), 0, &face) != 0) {
    report(log, "text: not a font FreeType can read: " + font.string() + "; drawing without text");
    return;
  }
  face_ = face;
}

glyph_atlas::~glyph_atlas() {
  // The face belongs to the library and must go first.
  if (face_) FT_Done_Face(face_of(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Halves round away from zero: 13 gives 14, 12.9 gives 12, and 1 is raised to the minimum of 4.
int glyph_atlas::rounded_size(float pixels) {
  int s = static_cast<int>(std::lround(pixels / size_step)) * size_step;
  return std::max(s, min_size);
}

// Empty results are stored too, so a glyph that failed is not tried again. Map nodes do not move,
// so the reference survives later insertions.
const glyph& glyph_atlas::find(char32_t codepoint, int pixel_size) {
  key k{codepoint, pixel_size};
  auto it = glyphs_.find(k);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(k, rasterise(codepoint, pixel_size)).first->second;
}

glyph glyph_atlas::rasterise(char32_t codepoint, int size) {
  glyph g;
  if (!face_) return g;
  FT_Face face = face_of(face_);
  // The face keeps its last size, so it is set only on a change.
  if (face_size_ != size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    face_size_ = size;
  }
  if (codepoint == ' ') {
    if (FT_Load_Char(face, codepoint, FT_LOAD_DEFAULT) == 0)
      g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    return g;
  }
  bool missing = FT_Get_Char_Index(face, codepoint) == 0;
  int w = 0, h = 0;
  std::vector<std::uint8_t> bitmap;
  if (!missing && FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    w = static_cast<int>(b.width);
    h = static_cast<int>(b.rows);
    bitmap.resize(static_cast<std::size_t>(w * h));
    // Rows by the bitmap's pitch, or they shear.
    for (int y = 0; y < h; ++y)
      std::memcpy(&bitmap[static_cast<std::size_t>(y * w)], b.buffer + y * b.pitch,
                  static_cast<std::size_t>(w));
    g.bearing = vec2(face->glyph->bitmap_left, face->glyph->bitmap_top);
    // FreeType gives the advance in 1/64 pixel.
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
  } else {
    // A hollow box where the font has nothing.
    w = std::max(size / 2, 2);
    h = std::max(size * 7 / 10, 2);
    bitmap.assign(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) bitmap[y * w + x] = 255;
    g.bearing = vec2(size / 10, h);
    g.advance = static_cast<float>(w + size / 5);
  }
  // A glyph without ink, or one that finds no room, keeps its advance but has size 0: nothing is
  // drawn, yet the text stays spaced.
  if (w == 0 || h == 0) return g;
  ivec2 at = place(w, h);
  if (at.x < 0) return g;
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels_[static_cast<std::size_t>((at.y + y) * width_ + at.x)], &bitmap[y * w],
                static_cast<std::size_t>(w));
  mark(at.y, at.y + h);
  g.size = vec2(w, h);
  // Computed after place(), which may have changed the height; this glyph is not in the map yet,
  // so the rescaling there does not reach it.
  g.uv_min = vec2(at) / vec2(width_, height_);
  g.uv_max = vec2(at + ivec2(w, h)) / vec2(width_, height_);
  return g;
}

ivec2 glyph_atlas::place(int w, int h) {
  // The 2 is the margin on the left and the gap on the right.
  if (w + 2 > width_) return {-1, -1};
  if (shelf_.x + w + 1 > width_) {
    // The new shelf starts below the tallest glyph of the old one: from y 1 with height 30 it
    // moves to 32.
    shelf_ = {1, shelf_.y + shelf_height_ + 1};
    shelf_height_ = 0;
  }
  while (shelf_.y + h + 1 > height_) {
    if (height_ * 2 > max_atlas_height) return {-1, -1};
    // Taller: uvs of glyphs already placed shrink in y.
    int old_height = height_;
    height_ *= 2;
    // The width never changes, so existing rows keep their offsets and the new, blank ones are
    // appended.
    pixels_.resize(static_cast<std::size_t>(width_ * height_), 0);
    for (auto& [k, g] : glyphs_) {
      g.uv_min.y *= static_cast<float>(old_height) / static_cast<float>(height_);
      g.uv_max.y *= static_cast<float>(old_height) / static_cast<float>(height_);
    }
    grew_ = true;
  }
  ivec2 at = shelf_;
  shelf_.x += w + 1;
  shelf_height_ = std::max(shelf_height_, h);
  return at;
}

void glyph_atlas::mark(int first_row, int last_row) {
  // Equal bounds mean nothing is pending. Otherwise the range spans both: [5, 20) and [40, 60)
  // become [5, 60).
  if (dirty_first_ == dirty_last_) {
    dirty_first_ = first_row;
    dirty_last_ = last_row;
  } else {
    dirty_first_ = std::min(dirty_first_, first_row);
    dirty_last_ = std::max(dirty_last_, last_row);
  }
}

// Reading clears the record, so the caller must upload what it gets. The first call returns the
// whole image, because grew_ starts out true.
std::pair<int, int> glyph_atlas::take_dirty_rows() {
  std::pair<int, int> rows = grew_ ? std::pair{0, height_} : std::pair{dirty_first_, dirty_last_};
  dirty_first_ = dirty_last_ = 0;
  grew_ = false;
  return rows;
}

}  // namespace af
