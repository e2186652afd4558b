#pragma once
// PNG files of frames read back from OpenGL.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace af {

// RGBA rows from the bottom up, as glReadPixels gives them. Returns an error naming the file,
// or empty. Makes the folder when missing.
std::string write_png_bottom_up(const std::filesystem::path& file, int width, int height,
                                const std::vector<std::uint8_t>& rgba);

}  // namespace af
