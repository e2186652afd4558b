// The GL back end on a fixture scene, drawn by the offscreen driver on llvmpipe and read back
// from the saved frame: checks by region, never by hash.
#include "platform/gl/gl_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <cstdlib>
#include <filesystem>
#include <glm/gtx/string_cast.hpp>

#include "e2e/run_binary.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"
#include "under_ci.h"

namespace af {
namespace {

// Draws small scenes through the desktop back end and checks the colours of the saved picture at
// chosen points or counts them over a region. A test first fills the world, then calls draw, which
// attaches the back end, steps the world once and loads the saved file into shot. Objects must
// therefore exist before draw to be in the picture. The pixel lookup turns the rows over, so tests
// use the overlay's coordinates, counted from the bottom left. Without a GL context draw returns
// false and the test skips.
struct frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // x from the left, y from the bottom, like the overlay.
  ivec2 size() const { return {width, height}; }
  // The file's first row is the top one, hence the flip: in a 1280 by 720 frame y = 0 reads row
  // 719. There is no range check, so x and y must lie inside the picture.
  glm::ivec3 at(int x, int y) const {
    const unsigned char* p = &rgb[static_cast<std::size_t>(((height - 1 - y) * width + x) * 3)];
    return {p[0], p[1], p[2]};
  }
};

// The largest gap in one channel, not a sum: (153, 178, 204) against (150, 180, 204) gives 3. The
// limits in the tests are in these steps of 0 to 255.
int difference(glm::ivec3 a, glm::ivec3 b) {
  glm::ivec3 d = glm::abs(a - b);
  return std::max({d.x, d.y, d.z});
}

class gl_renderer_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before draw makes the window, since SDL chooses its video driver when video
    // starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    dir = e2e::fresh_dir("gl-renderer");
    // The missing font test searches the captured log for the font's path.
    w().log.capture = true;
    auto* env = w().create_object("environment")->add_component<render_settings>();
    env->fog_colour = {0.6f, 0.7f, 0.8f, 1};
    env->fog_density = 0.004f;
    scene_object* eye = w().create_object("eye");
    eye->set_tag(camera::main_tag);
    eye->add_component<camera>()->far_clip = 3000;
  }
  world& w() { return tw.w; }
  scene_object* box(vec3 at, vec4 colour, float size = 4) {
    scene_object* o = w().create_object("box");
    o->set_position(at);
    o->set_local_scale(vec3(size));
    o->add_component<renderer>()->colour = colour;
    return o;
  }
  // Draws one frame and reads it back; false (with a skip outside CI) without a context.
  bool draw(const std::string& font = glyph_atlas::default_font, ivec2 size = {1280, 720}) {
    desktop_options o;
    o.window.width = size.x;
    o.window.height = size.y;
    o.window.pace = false;
    o.renderer.font = font;
    // Two separate targets: the F12 test looks into this folder, while the file below is the one
    // draw reads back.
    o.renderer.screenshot_dir = dir / "screenshots";
    o.renderer.screenshot_file = dir / "frame.png";
    // Due from the start, so the single step below is enough to save the picture.
    o.renderer.screenshot_at = 0;
    try {
      attach_desktop(w(), o);
    } catch (const desktop_error& e) {
      if (under_ci()) ADD_FAILURE() << e.what();
      return false;
    }
    w().step(0.02);
    int channels = 0;
    // The final 3 makes stb return three bytes per pixel whatever the file holds, which the lookup
    // in frame counts on; channels receives the file's own number and is not used.
    unsigned char* data =
        stbi_load((dir / "frame.png").c_str(), &shot.width, &shot.height, &channels, 3);
    if (!data) {
      // The caller still skips after this, but a recorded failure outweighs a skip, so the test
      // fails.
      ADD_FAILURE() << "no frame saved";
      return false;
    }
    shot.rgb.assign(data, data + shot.width * shot.height * 3);
    stbi_image_free(data);
    return true;
  }

  test_world tw;
  std::filesystem::path dir;
  frame shot;
};

TEST_F(gl_renderer_test, a_tinted_picture_fills_its_rectangle_exactly) {
  auto* panel = w().create_object("panel")->add_component<ui_image>();
  // Left, bottom, width and height: the picture covers x 100 to 179 and y 200 to 239. The points
  // below take two opposite corners and the middle, then one pixel beyond each of the four sides.
  panel->rect = {100, 200, 80, 40};
  panel->colour = {0.2f, 0.6f, 0.4f, 1};
  panel->texture = "white";
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  // The panel's colour times 255: 0.2 gives 51, 0.6 gives 153, 0.4 gives 102.
  const glm::ivec3 tint(51, 153, 102);
  for (ivec2 inside : {ivec2(100, 200), ivec2(179, 239), ivec2(140, 220)})
    EXPECT_LE(difference(shot.at(inside.x, inside.y), tint), 2) << inside.x << "," << inside.y;
  for (ivec2 outside : {ivec2(99, 220), ivec2(180, 220), ivec2(140, 199), ivec2(140, 240)})
    EXPECT_GT(difference(shot.at(outside.x, outside.y), tint), 20) << outside.x << "," << outside.y;
}

TEST_F(gl_renderer_test, a_near_box_shows_its_colour_and_a_farther_one_nears_the_fog) {
  box({-5, 0, 20}, {0.9f, 0.1f, 0.1f, 1});
  box({60, 0, 250}, {0.9f, 0.1f, 0.1f, 1}, 60);
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  // The fog colour from SetUp in bytes: 0.6 gives 153, 0.7 gives 178.5, taken as 178, and 0.8
  // gives 204.
  const glm::ivec3 fog(153, 178, 204);
  // Each point is near its box's centre. Sideways over depth is -5/20 = -0.25 and 60/250 = 0.24,
  // which land 156 pixels left and 150 right of the middle column, 640.
  glm::ivec3 near = shot.at(484, 360), farther = shot.at(790, 360);
  EXPECT_GT(near.x, near.y + 60) << "the near box is red";
  EXPECT_LT(difference(farther, fog), difference(near, fog));
  EXPECT_GT(difference(farther, fog), 20) << "the farther box is drawn, not only fog";
}

TEST_F(gl_renderer_test, chinese_labels_draw_their_strokes) {
  auto* label = w().create_object("title")->add_component<ui_label>();
  label->text = "任务成功";
  label->position = {640, 360};
  label->font_size = 64;
  label->colour = {1, 1, 0, 1};
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  int yellow = 0;
  for (int y = 320; y < 400; ++y)
    for (int x = 500; x < 780; ++x) {
      glm::ivec3 c = shot.at(x, y);
      // Adds 1 for a strongly yellow pixel; glyph edges blended with the background may fall short
      // and are not counted.
      yellow += c.x > 200 && c.y > 200 && c.z < 80;
    }
  // Four full glyphs of 64 px cover far more than the outlines of four boxes (~500 px).
  EXPECT_GT(yellow, 2000);
}

TEST_F(gl_renderer_test, text_in_the_scene_faces_the_camera) {
  scene_object* marker = w().create_object("marker");
  marker->set_position({0, 0, 30});
  auto* t = marker->add_component<text_mesh>();
  t->text = "ACE";
  t->character_size = 4;
  t->colour = {1, 1, 0, 1};
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  int yellow = 0, left_of_centre = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 440; x < 840; ++x) {
      glm::ivec3 c = shot.at(x, y);
      bool hit = c.x > 200 && c.y > 200 && c.z < 80;
      yellow += hit;
      left_of_centre += hit && x < 640;
    }
  EXPECT_GT(yellow, 1000);
  // Centred on its object: both halves carry strokes.
  EXPECT_GT(left_of_centre, yellow / 4);
  // The letters are not mirror images, so an exact half can't be asked for: with 2000 yellow
  // pixels, 501 to 1499 may lie on the left.
  EXPECT_LT(left_of_centre, yellow * 3 / 4);
}

TEST_F(gl_renderer_test, a_missing_font_is_named_and_the_rest_still_draws) {
  box({0, 0, 20}, {0.1f, 0.9f, 0.1f, 1});
  // Gives the frame text that needs the font; the green box shows that the scene is drawn without
  // it.
  w().create_object("title")->add_component<ui_label>()->text = "OK";
  if (!draw("/nonexistent/font.ttc")) GTEST_SKIP() << "no OpenGL context";
  EXPECT_TRUE(w().log.contains("/nonexistent/font.ttc"));
  glm::ivec3 centre = shot.at(640, 360);
  EXPECT_GT(centre.y, centre.x + 60);
}

TEST_F(gl_renderer_test, on_a_4_by_3_screen_a_corner_button_is_drawn_and_hit_in_its_corner) {
  auto* fire = w().create_object("fire")->add_component<ui_image>();
  // Touches the right edge of the 1280 by 720 reference. The scale here is 768/720, so counting
  // from the left would put it at 1160 * 16/15 = 1237, outside a screen 1024 wide; it has to be
  // placed from the right edge.
  fire->rect = {1160, 0, 120, 120};
  fire->texture = "white";
  fire->colour = {1, 0, 0, 1};
  if (!draw(glyph_atlas::default_font, {1024, 768})) GTEST_SKIP() << "no OpenGL context";
  ASSERT_EQ(shot.size(), ivec2(1024, 768));
  // 120 reference pixels are 128 at this height, from the right edge.
  EXPECT_LE(difference(shot.at(1023, 0), {255, 0, 0}), 2);
  EXPECT_LE(difference(shot.at(1024 - 128, 127), {255, 0, 0}), 2);
  EXPECT_GT(difference(shot.at(1024 - 129, 60), {255, 0, 0}), 20);
  // The same two columns as the drawn edge, 896 and 895: the area that takes a press must end
  // where the picture does.
  EXPECT_TRUE(fire->hit_test({1024 - 128, 127}));
  EXPECT_FALSE(fire->hit_test({1024 - 129, 60}));
}

// Held upright: the game draws in the 4:3 strip across the middle, black bars above and below,
// the hint to turn the screen in the top bar; the game's screen is the strip.
TEST_F(gl_renderer_test, a_window_held_upright_shows_the_game_in_a_strip_with_a_hint) {
  auto* fill = w().create_object("fill")->add_component<ui_image>();
  fill->rect = {0, 0, 1280, 720};
  fill->texture = "white";
  fill->colour = {1, 0, 0, 1};
  if (!draw(glyph_atlas::default_font, {720, 1280})) GTEST_SKIP() << "no OpenGL context";
  ASSERT_EQ(shot.size(), ivec2(720, 1280));
  // A width of 720 at 4:3 gives a height of 540, which leaves (1280 - 540) / 2 = 370 for each bar.
  // The strip is rows 370 to 909, and the points below test both sides of its edges.
  EXPECT_EQ(ivec2(w().input.screen_width(), w().input.screen_height()), ivec2(720, 540));
  for (ivec2 in_strip : {ivec2(0, 370), ivec2(719, 909), ivec2(360, 640)})
    EXPECT_LE(difference(shot.at(in_strip.x, in_strip.y), {255, 0, 0}), 2)
        << in_strip.x << "," << in_strip.y;
  for (ivec2 bar : {ivec2(360, 369), ivec2(360, 910), ivec2(10, 10), ivec2(700, 1270)})
    EXPECT_LE(difference(shot.at(bar.x, bar.y), {0, 0, 0}), 2) << bar.x << "," << bar.y;
  int hint = 0;
  // Rows 910 to 1279 are the top bar. The red fill ends below it, so bright pixels here come from
  // the hint.
  for (int y = 910; y < 1280; ++y)
    for (int x = 0; x < 720; ++x) hint += difference(shot.at(x, y), {0, 0, 0}) > 100;
  EXPECT_GT(hint, 200) << "no hint in the top bar";
}

// A panel in front dims what lies behind it; a screen effect made later stays under the panel.
TEST_F(gl_renderer_test, a_front_panel_dims_what_lies_behind_and_effects_lie_under_it) {
  auto* button = w().create_object("button")->add_component<ui_image>();
  button->rect = {100, 100, 100, 100};
  button->texture = "white";
  button->colour = {0, 1, 0, 1};
  auto* panel = w().create_object("panel")->add_component<ui_image>();
  panel->rect = {540, 260, 200, 200};
  panel->texture = "white";
  panel->colour = {0, 0, 1, 1};
  // Halves what is already drawn behind the panel: the button's green goes from 255 to about 128.
  panel->dim_behind = 0.5f;
  auto* tint = w().create_object("tint")->add_component<ui_image>();
  tint->rect = {0, 0, 1280, 720};
  tint->texture = "white";
  tint->colour = {1, 0, 0, 0.5f};
  // Puts the tint below the other two although it is made last. In creation order its half red
  // would show on the button and the panel.
  tint->layer = -1;
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  // The green button over the red tint, dimmed by half; the panel untouched by either.
  EXPECT_LE(difference(shot.at(150, 150), {0, 128, 0}), 3) << glm::to_string(shot.at(150, 150));
  EXPECT_LE(difference(shot.at(640, 360), {0, 0, 255}), 2) << glm::to_string(shot.at(640, 360));
}

TEST_F(gl_renderer_test, f12_saves_the_frame_into_the_screenshot_folder) {
  if (!draw()) GTEST_SKIP() << "no OpenGL context";
  // Saving frame.png has not created this folder, so what is found there later comes from the key.
  EXPECT_FALSE(std::filesystem::exists(dir / "screenshots"));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F12;
  // The key only waits in SDL's queue here; the step after it handles the key and saves the
  // picture.
  SDL_PushEvent(&key);
  w().step(0.02);
  ASSERT_TRUE(std::filesystem::is_directory(dir / "screenshots"));
  auto files = std::distance(std::filesystem::directory_iterator(dir / "screenshots"),
                             std::filesystem::directory_iterator());
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace af
