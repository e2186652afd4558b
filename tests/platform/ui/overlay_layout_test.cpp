#include "platform/ui/overlay_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "test_world.h"

namespace af {
namespace {

struct screen_case {
  const char* name;
  vec2 screen;
};

void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }

class overlay_layout_screens : public ::testing::TestWithParam<screen_case> {};

// The battle's corners: the pause button top left, the fire button bottom right, the mission
// counter top centre, a full-width strip along the bottom.
TEST_P(overlay_layout_screens, rectangles_keep_to_their_edges_at_the_height_scale) {
  vec2 screen = GetParam().screen;
  float s = screen.y / 720;
  vec4 pause = overlay_rect_on_screen({20, 640, 60, 60}, screen);
  EXPECT_EQ(pause, vec4(20 * s, 640 * s, 60 * s, 60 * s));
  vec4 fire = overlay_rect_on_screen({1160, 0, 120, 120}, screen);
  EXPECT_FLOAT_EQ(fire.x + fire.z, screen.x);
  EXPECT_FLOAT_EQ(fire.z, 120 * s);
  vec4 panel = overlay_rect_on_screen({340, 140, 600, 440}, screen);
  EXPECT_FLOAT_EQ(panel.x + panel.z * 0.5f, screen.x * 0.5f);
  vec4 strip = overlay_rect_on_screen({0, 0, 1280, 40}, screen);
  EXPECT_FLOAT_EQ(strip.z, screen.x);
  vec2 counter = overlay_point_on_screen({640, 680}, screen);
  EXPECT_FLOAT_EQ(counter.x, screen.x * 0.5f);
  EXPECT_FLOAT_EQ(counter.y, 680 * s);
}

// A full-screen sight drawn with a square texture stays round and centred.
TEST_P(overlay_layout_screens, a_square_texture_stays_square_and_centred) {
  vec2 screen = GetParam().screen;
  vec4 rect = overlay_rect_on_screen({0, 0, 1280, 720}, screen);
  vec4 uv = square_texture_uv(rect);
  float texture_width = rect.z / (uv.z - uv.x), texture_height = rect.w / (uv.w - uv.y);
  EXPECT_FLOAT_EQ(texture_width, texture_height);
  EXPECT_FLOAT_EQ(texture_height, std::min(screen.x, screen.y));
  EXPECT_FLOAT_EQ(uv.x + uv.z, 1);
  EXPECT_FLOAT_EQ(uv.y + uv.w, 1);
}

INSTANTIATE_TEST_SUITE_P(screens, overlay_layout_screens,
                         ::testing::Values(screen_case{"reference_1280x720", {1280, 720}},
                                           screen_case{"tv_1920x1080", {1920, 1080}},
                                           screen_case{"old_4x3_1024x768", {1024, 768}},
                                           screen_case{"wide_21x9_2560x1080", {2560, 1080}},
                                           screen_case{"phone_2400x1080", {2400, 1080}},
                                           screen_case{"portrait_1080x2400", {1080, 2400}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(overlay_layout, clicks_land_where_the_picture_is_drawn) {
  test_world tw;
  tw.w.input.set_screen_size(2560, 1080);
  auto* fire = tw.w.create_object("fire")->add_component<ui_image>();
  fire->rect = {1160, 0, 120, 120};
  vec4 drawn = overlay_rect_on_screen(fire->rect, {2560, 1080});
  EXPECT_TRUE(fire->hit_test({drawn.x + 1, drawn.y + 1}));
  EXPECT_FALSE(fire->hit_test({1161, 1}));  // where the reference rectangle would be
  EXPECT_EQ(ui_input::topmost_image(tw.w, {2559, 10}), fire);
  // Laid out by code in screen pixels: taken as it is.
  fire->screen_pixels = true;
  EXPECT_TRUE(fire->hit_test({1161, 1}));
}

// A panel at the right edge holds a row whose first column lies in the middle third: on 4:3
// the whole row moves with the panel instead of the column keeping to the centre.
TEST(overlay_layout, what_lies_on_a_panel_keeps_to_the_panel_edge) {
  test_world tw;
  tw.w.input.set_screen_size(960, 720);
  scene_object* panel = tw.w.create_object("panel");
  panel->add_component<ui_image>()->rect = {760, 90, 500, 560};
  scene_object* row = tw.w.create_object("row");
  row->set_parent(panel);
  auto* plus = tw.w.create_object("plus")->add_component<ui_image>();
  plus->object().set_parent(row);
  plus->rect = {780, 500, 50, 50};
  EXPECT_EQ(plus->screen_rect(), vec4(780 - 320, 500, 50, 50));
  EXPECT_EQ(ui_image::panel_anchor(row), overlay_anchor::right);
  // A screen-wide picture is no panel: what lies on it keeps to its own edges.
  scene_object* screen = tw.w.create_object("screen");
  screen->add_component<ui_image>()->rect = {0, 0, 1280, 720};
  auto* back = tw.w.create_object("back")->add_component<ui_image>();
  back->object().set_parent(screen);
  back->rect = {20, 640, 140, 60};
  EXPECT_EQ(back->screen_rect(), vec4(20, 640, 140, 60));
  EXPECT_EQ(ui_image::panel_anchor(screen), std::nullopt);
}

// Held upright or narrower than 4:3, the game plays in the widest 4:3 strip across the middle.
TEST(overlay_layout, a_narrow_screen_gets_a_4_by_3_strip_across_its_middle) {
  EXPECT_EQ(game_area_of({1280, 720}), vec4(0, 0, 1280, 720));
  EXPECT_EQ(game_area_of({800, 600}), vec4(0, 0, 800, 600));
  EXPECT_EQ(game_area_of({2560, 1080}), vec4(0, 0, 2560, 1080));
  EXPECT_EQ(game_area_of({720, 1280}), vec4(0, 370, 720, 540));
  EXPECT_EQ(game_area_of({1280, 1024}), vec4(0, 32, 1280, 960));
  EXPECT_TRUE(taller_than_wide({720, 1280}));
  EXPECT_FALSE(taller_than_wide({1280, 1024}));
}

}  // namespace
}  // namespace af
