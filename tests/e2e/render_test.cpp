// The drawn game, checked by regions of its pictures: taken with SDL's offscreen driver on
// Mesa's llvmpipe, so no display is needed. A region check fails when a part of the drawing
// breaks (no sky, no land, no aircraft, gauges or text missing) without pinning exact pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "e2e/run_binary.h"
#include "under_ci.h"

namespace af {
namespace {

struct rgb {
  int r, g, b;
};

struct picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  rgb at(int x, int y) const {  // y from the top, as in the file
    const unsigned char* p = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
    return {p[0], p[1], p[2]};
  }
  // Share of the pixels in [x0, x1) x [y0, y1) that pass.
  double share(int x0, int y0, int x1, int y1, const std::function<bool(rgb)>& pass) const {
    int n = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) n += pass(at(x, y)) ? 1 : 0;
    return all ? static_cast<double>(n) / all : 0;
  }
};

// Runs the game in a window of the offscreen driver and loads its picture.
picture shoot(const std::string& name, const std::string& args) {
  auto dir = e2e::fresh_dir("render-" + name);
  auto file = dir / (name + ".png");
  e2e::run_result run = e2e::run_airfight("--data-dir " + dir.string() + " --dt 0.02 " + args +
                                          " --screenshot " + file.string());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  p.pixels.assign(data, data + p.width * p.height * 3);
  stbi_image_free(data);
  return p;
}

class render_test : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
  }
  // Without an OpenGL context the game runs headless and writes no picture: only a machine
  // outside CI may skip for that.
  bool usable(const picture& p) {
    if (p.width > 0) return true;
    if (under_ci()) ADD_FAILURE() << "no picture: no OpenGL 3.3 under the offscreen driver";
    return false;
  }
};

bool blue_sky(rgb c) { return c.b > 170 && c.b > c.r + 25; }
bool green_land(rgb c) { return c.g > c.r + 8 && c.g >= c.b - 30 && c.b < 215; }
bool dark(rgb c) { return c.r + c.g + c.b < 330; }
bool white_text(rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; }

TEST_F(render_test, battle_shows_sky_land_aircraft_gauges_and_counter) {
  picture p = shoot("battle", "--scene test --mission 0 --autopilot --at 4.5");
  if (!usable(p)) GTEST_SKIP() << "no OpenGL context";
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  // Sky across the top, clear of the HUD; land across the bottom, clear of the buttons.
  EXPECT_GT(p.share(400, 80, 1200, 160, blue_sky), 0.9);
  EXPECT_GT(p.share(0, 660, 900, 720, green_land), 0.5);
  // The player's aircraft is drawn in the middle of the view, shaded against the sky.
  EXPECT_GT(p.share(440, 360, 840, 620, dark), 0.04);
  // Gauges fill their bars (machine gun yellow, energy blue) in the top-left corner; the
  // top-down file rows of a rectangle at y from the bottom are 720 - y - height.
  EXPECT_GT(p.share(160, 105, 300, 115, [](rgb c) { return c.r > 200 && c.g > 170 && c.b < 140; }),
            0.8);
  EXPECT_GT(p.share(160, 209, 300, 219, [](rgb c) { return c.b > 200 && c.r < 140; }), 0.8);
  // The kill counter "n / 2" at the top centre.
  EXPECT_GT(p.share(590, 20, 690, 60, white_text), 0.05);
}

TEST_F(render_test, score_screen_draws_its_chinese_title) {
  picture p = shoot("score", "--scene test --mission 0 --autopilot --at 12");
  if (!usable(p)) GTEST_SKIP() << "no OpenGL context";
  // "任务成功!" centred at (640, 510) from the bottom, 52 px high: full strokes, not the
  // outline boxes drawn for glyphs a font lacks.
  double title = p.share(520, 180, 760, 240, white_text);
  EXPECT_GT(title, 0.12);
  EXPECT_LT(title, 0.6);
  // The panel behind it darkens the scene.
  EXPECT_GT(p.share(360, 250, 480, 290, dark), 0.9);
}

}  // namespace
}  // namespace af
