#pragma once
// Glyphs of one FreeType face, rasterised on first use into one 8-bit atlas image, keyed by
// codepoint and pixel size (rounded to 2 px). A codepoint the font lacks draws as a box. A
// full atlas grows taller; the rows changed since the last upload are reported.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace af {

class log_service;

struct glyph {
  vec2 uv_min{0}, uv_max{0};  // in the atlas, 0..1, y down
  vec2 size{0};               // pixels
  vec2 bearing{0};            // from the pen to the left edge and up to the top edge, pixels
  float advance = 0;
};

class glyph_atlas {
 public:
  static constexpr const char* default_font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // Without the font every glyph is empty; the log says which path is missing.
  glyph_atlas(const std::filesystem::path& font, log_service& log);
  ~glyph_atlas();
  glyph_atlas(const glyph_atlas&) = delete;
  glyph_atlas& operator=(const glyph_atlas&) = delete;

  bool has_font() const { return face_ != nullptr; }
  static int rounded_size(float pixels);
  const glyph& find(char32_t codepoint, int pixel_size);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Rows [first, last) changed since the last call; first == last when none; the whole image
  // when it grew.
  std::pair<int, int> take_dirty_rows();

 private:
  struct key {
    char32_t codepoint;
    int size;
    auto operator<=>(const key&) const = default;
  };
  glyph rasterise(char32_t codepoint, int size);
  // Room for a w x h bitmap with a pixel of gap; grows the image when full.
  ivec2 place(int w, int h);
  void mark(int first_row, int last_row);

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int face_size_ = 0;
  std::map<key, glyph> glyphs_;
  int width_ = 1024;
  int height_ = 512;
  std::vector<std::uint8_t> pixels_;
  ivec2 shelf_{1, 1};
  int shelf_height_ = 0;
  int dirty_first_ = 0, dirty_last_ = 0;
  bool grew_ = true;
};

// UTF-8 to codepoints; a broken sequence gives U+FFFD and goes on.
std::vector<char32_t> decode_utf8(std::string_view text);

}  // namespace af
