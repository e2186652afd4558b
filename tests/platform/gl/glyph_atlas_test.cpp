#include "platform/gl/glyph_atlas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/log_service.h"

namespace af {
namespace {

// The font path is a setting: a pipe or a device there is named, and start-up does not wait.
TEST(glyph_atlas, a_font_path_that_is_no_file_draws_without_text_at_once) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("airfight-font-files-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto fifo = dir / "font.ttc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& font : {fifo, std::filesystem::path("/dev/zero"), dir}) {
    log_service log;
    log.capture = true;
    glyph_atlas atlas(font, log);
    EXPECT_TRUE(log.contains("text: the font is not a regular file (a device or a pipe?): " +
                             font.string()))
        << font;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af
