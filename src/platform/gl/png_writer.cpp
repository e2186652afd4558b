/*
 * Turns a bottom-up RGBA frame into a PNG by copying its rows in reverse order into a second
 * buffer, which stb_image_write then encodes.
 */
#include "platform/gl/png_writer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <system_error>

namespace af {

std::string write_png_bottom_up(const std::filesystem::path& file, int width, int height,
                                const std::vector<std::uint8_t>& rgba) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const auto stride = static_cast<std::size_t>(width) * 4;
  // The file's first row is the top of the screen.
  std::vector<std::uint8_t> top_down(rgba.size());
  // With a height of 3, output row 0 is input row 2. rgba must hold at least height * stride
  // bytes.
  for (int y = 0; y < height; ++y)
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * stride), stride,
                top_down.begin() + static_cast<std::ptrdiff_t>(y * stride));
  if (!stbi_write_png(file.c_str(), width, height, 4, top_down.data(), static_cast<int>(stride)))
    return "cannot write " + file.string();
  return {};
}

}  // namespace af
