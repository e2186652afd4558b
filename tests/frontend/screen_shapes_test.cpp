// Every panel of the menu, the tutorial and the battle on screens from 4:3 to 21:9 and held
// upright, in both languages: as drawn (the draw list), nothing a player can press lies under
// another panel or under a text that is not its own, and nothing shown leaves the screen. What lies
// behind a screen-wide panel or the dimming layer of a panel in front counts as behind, not as
// covered.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "battle/aircraft/aircraft_fixture.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "controls_overlay.h"
#include "platform/core/text_table.h"
#include "platform/gl/glyph_atlas.h"
#include "platform/render/draw_list.h"
#include "platform/render/interpolation.h"
#include "platform/ui/overlay_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "presentation/cam_sys.h"
#include "services/AndroidTool.h"
#include "test_world.h"

namespace af {
namespace {

// One run of the whole suite: the window in pixels and the language of its texts. The game draws
// in the part of the window that game_area_of gives, so the window's own size is not what the
// panels are held against.
struct shape_case {
  const char* name;
  vec2 window;
  language lang;
};

constexpr int all_weapons_plane = 5;
// The tutorial test walks the panels help0 to help5. Raise this when a panel is added, or the new
// one goes unchecked.
constexpr int tutorial_steps = 6;
// Overlaps smaller than this (pixels) are edges that touch.
constexpr float touching = 0.5f;

// As the overlay lays the text out: the font's advances at the drawn size.
float text_width(std::string_view text, float size) {
  // Both are static so that the font is loaded once for all the cases. The log comes first because
  // the font is built with it.
  static log_service log;
  static glyph_atlas font(glyph_atlas::default_font, log);
  if (!font.has_font()) {
    ADD_FAILURE() << "no font at " << glyph_atlas::default_font;
    return 0;
  }
  // Glyphs are looked up at a whole raster size, so the advances are summed at that size and
  // scaled back. Were 22.5 rounded to 24, a sum of 240 would give a width of 225.
  int raster = glyph_atlas::rounded_size(size);
  float width = 0;
  for (char32_t c : decode_utf8(text)) width += font.find(c, raster).advance;
  return width * size / static_cast<float>(raster);
}

// Rectangles are x, y, width, height. They overlap when they share more than the tolerance on both
// axes: one ending at x = 100 and one starting at 99.6 share 0.4 pixels and only touch.
bool overlap(vec4 a, vec4 b) {
  return std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x) > touching &&
         std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y) > touching;
}

// The same tolerance applies at the screen's edges: a rectangle starting at x = -0.5 still passes,
// one at -0.6 does not.
bool inside(vec4 r, vec2 screen) {
  return r.x >= -touching && r.y >= -touching && r.x + r.z <= screen.x + touching &&
         r.y + r.w <= screen.y + touching;
}

// An object counts as its own descendant. A caption drawn by the button object itself is therefore
// accepted in check(), as one drawn by a child is.
bool descends_from(const scene_object* o, const scene_object* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Walks up from the object and puts each name in front, which gives the form that click() and
// object() take, such as "/menu/stage/stage_0".
std::string path_of(const scene_object* o) {
  std::string p;
  for (; o; o = o->parent()) p = "/" + o->name() + p;
  return p;
}

std::string show(vec4 r) {
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.z << " x " << r.w << ")";
  return s.str();
}

// One drawn item of the overlay, reduced to what check() compares. The owner points into the
// world, so a list of these holds only until objects are destroyed; check() takes a new one each
// time.
struct element {
  const scene_object* owner = nullptr;
  vec4 rect{0};
  bool text = false;
  bool blocks_clicks = false;  // a clickable picture
  bool pressable = false;      // a button a player can press
  std::string what;
};

bool pressable(const scene_object& o) {
  // The battle's touch buttons are read by the controls, not clicked.
  if (o.parent() && o.parent()->name() == "guilayer") return true;
  // A disabled button does not count, so a panel may lie over it without a failure.
  for (const auto& c : o.components())
    if (c->type().is_button && c->enabled()) return true;
  return false;
}

// Each test drives a world of its own into one state after another and calls check() on each.
// Positions are measured within the game area, whose size is in screen, and not within the window.
class screen_shapes : public ::testing::TestWithParam<shape_case> {
 protected:
  void SetUp() override {
    // The launch parameters and AndroidTool::_single are static and outlive a test's world.
    // Without the reset, a plane chosen by the battle test would carry over into the next one.
    loading::reset_launch_parameters();
    AndroidTool::_single = {};
    t.w.texts = text_table::load(AIRFIGHT_CONTENT_DIR);
    // The language is set after the load, because assigning the loaded table replaces the whole of
    // texts, its current language included.
    t.w.texts.current = GetParam().lang;
    area = game_area_of(GetParam().window);
    screen = vec2(area.z, area.w);
    t.w.input.set_screen_size(static_cast<int>(screen.x), static_cast<int>(screen.y));
  }
  void TearDown() override {
    loading::reset_launch_parameters();
    t.w.time.time_scale = 1;
  }

  // Lets front() get from a drawn item, which carries only a serial, to its object. The walk is a
  // std::function because it calls itself. The map is built anew on each call, since clicks and
  // scene loads may create or destroy objects.
  std::map<std::uint64_t, const scene_object*> objects_by_serial() const {
    std::map<std::uint64_t, const scene_object*> out;
    std::function<void(const scene_object&)> walk = [&](const scene_object& o) {
      out[o.serial()] = &o;
      for (const scene_object* c : o.children()) walk(*c);
    };
    for (const scene_object* r : t.w.roots()) walk(*r);
    return out;
  }

  // What the player sees in front: the overlay drawn after the last clickable picture that
  // covers the whole screen.
  std::vector<element> front() {
    draw_list_builder builder;
    interpolation motion;
    draw_list list;
    builder.build(t.w, motion, screen, list);
    auto objects = objects_by_serial();
    std::vector<element> out;
    for (const overlay_item& item : list.overlay) {
      // Throws when a drawn item belongs to no object in the world, so such an item fails the test
      // instead of being skipped.
      const scene_object* o = objects.at(item.serial);
      element e;
      e.owner = o;
      if (item.what == overlay_item::kind::text) {
        // A text is centred on its position: 100 wide at x = 400, it covers 350 to 450. Its height
        // is taken as the font size, that is, as one line.
        float w = text_width(item.text.text, item.text.size);
        e.rect = {item.text.position.x - w / 2, item.text.position.y - item.text.size / 2, w,
                  item.text.size};
        e.text = true;
        e.what = path_of(o) + " \"" + std::string(item.text.text) + "\"";
      } else {
        auto* image = o->get_component<ui_image>();
        e.rect = item.rect;
        e.blocks_clicks = image && image->clickable;
        e.pressable = e.blocks_clicks && pressable(*o);
        e.what = path_of(o);
        // The picture must cover the screen fully, with no tolerance. It is then cut to the
        // screen's size, so that a layer reaching past the edges is not reported by check() as
        // leaving the screen.
        if (e.blocks_clicks && e.rect.x <= 0 && e.rect.y <= 0 && e.rect.x + e.rect.z >= screen.x &&
            e.rect.y + e.rect.w >= screen.y) {
          out.clear();  // everything so far lies behind it
          e.rect = {0, 0, screen.x, screen.y};
        }
      }
      // A wholly transparent item is not seen and so not checked. The clearing above comes before
      // this test, so a transparent clickable layer over the whole screen still puts everything
      // drawn earlier behind it.
      if (item.colour.a > 0) out.push_back(e);
    }
    return out;
  }

  // The list is in drawing order and j runs from i + 1, so b always lies over a and each pair is
  // met once. Two overlapping pictures are accepted when the lower one is not pressable, as with a
  // panel on its background.
  void check(const std::string& state) {
    SCOPED_TRACE(state);
    std::vector<element> shown = front();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const element& a = shown[i];
      EXPECT_TRUE(inside(a.rect, screen)) << a.what << " " << show(a.rect) << " leaves the "
                                          << screen.x << " x " << screen.y << " screen";
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const element& b = shown[j];
        if (!overlap(a.rect, b.rect)) continue;
        // No ownership is asked here: two texts that overlap are unreadable even when both belong
        // to one button.
        if (a.text && b.text)
          ADD_FAILURE() << "text " << b.what << " " << show(b.rect) << " over text " << a.what
                        << " " << show(a.rect);
        // A button's own caption and the pictures on it are part of it.
        if (a.pressable && (b.blocks_clicks || b.text) && !descends_from(b.owner, a.owner))
          ADD_FAILURE() << b.what << " " << show(b.rect) << " lies over the button " << a.what
                        << " " << show(a.rect);
        // The reverse of the case above: a button drawn later hides a text, unless that text
        // belongs to the button.
        if (b.pressable && a.text && !descends_from(a.owner, b.owner))
          ADD_FAILURE() << "text " << a.what << " " << show(a.rect) << " lies under the button "
                        << b.what << " " << show(b.rect);
      }
    }
  }

  // Shown or hidden, by its path from a root.
  scene_object* object(std::string_view path) const {
    // Drops the leading slash, which the path must have. For "/menu/stage/stage_0" the root is
    // then menu, and find_child gets "stage/stage_0".
    path.remove_prefix(1);
    auto slash = path.find('/');
    // The first root of that name decides. A second root with the same name would not be searched.
    for (scene_object* r : t.w.roots())
      if (r->name() == path.substr(0, slash))
        return slash == std::string_view::npos ? r : r->find_child(path.substr(slash + 1));
    return nullptr;
  }
  void click(const std::string& path) {
    // A failed assertion here leaves only this helper, and the calling test goes on. The failures
    // that follow in the same test may then come from this missed click.
    scene_object* o = t.w.find(path);
    ASSERT_NE(o, nullptr) << path << " is not shown";
    ui_input::click(*o);
    // Runs the world on, so that the next check() sees what the click brought about and not the
    // state before it.
    t.frames(2);
  }
  void set_shown(const std::string& path, bool on) {
    // Looked up with object(), because a panel that is to be shown is still hidden at this point.
    scene_object* o = object(path);
    ASSERT_NE(o, nullptr) << path;
    o->set_active(on);
    t.frames(1);
  }

  test_world t;
  vec4 area{0};
  vec2 screen{0};
};

TEST_P(screen_shapes, the_game_area_is_landscape_and_inside_the_window) {
  vec2 window = GetParam().window;
  EXPECT_GE(screen.x, screen.y);
  EXPECT_TRUE(inside(area, window)) << show(area);
  // One side of the window must be filled. For 720 x 1280 that can only be the width: an area 1280
  // high would have to be at least as wide to be landscape, and would not fit into 720.
  EXPECT_TRUE(screen.x == window.x || screen.y == window.y) << show(area);
}

// One world goes through all the panels, so the order of the clicks matters: each starts from the
// screen the last one left. Panels are also hidden directly where the next step needs a clear
// hangar.
TEST_P(screen_shapes, every_menu_panel_keeps_its_buttons_clear_and_on_screen) {
  t.w.load_scene_now("mainbar");
  t.step(3);  // the start panel shows after its wait
  check("start panel");
  click("/menu/start/start");
  check("hangar, the first aircraft");
  click("/menu/mainbar/next");
  check("hangar, the aircraft for sale");
  click("/menu/mainbar/next");
  check("hangar, a locked aircraft");
  // Two steps back undo the two steps forward, so the upgrade panel is opened for the first
  // aircraft again and not for a locked one.
  click("/menu/mainbar/pre");
  click("/menu/mainbar/pre");
  click("/menu/mainbar/upgrade_button");
  check("upgrade panel");
  set_shown("/menu/upgrade_bar", false);
  click("/menu/mainbar/mission_button");
  check("stage screen");
  click("/menu/stage/stage_0");
  check("mission screen");
  set_shown("/menu/mission_bar", false);
  set_shown("/menu/stage", false);
  click("/menu/mainbar/shop_button");
  check("coin shop");
  click("/menu/ShopBtn");
  for (const char* side :
       {"video_button", "sale_button", "event_button", "rating_button", "links_button"}) {
    click(std::string("/menu/mainbar/") + side);
    check(std::string("panel of ") + side);
    // All five panels are hidden after each check, not just the one opened. The loop therefore
    // needs no pairing of buttons with panels, whose names differ: rating_button goes with
    // rating_bar.
    for (const char* panel :
         {"video_panel", "sale_panel", "event_panel", "rating_bar", "links_panel"})
      set_shown(std::string("/menu/") + panel, false);
  }
  set_shown("/qxuniad/ad_plane", true);
  check("cross-promotion advert");
}

// A grid of cards reads as one grid: in each row the gaps between neighbours are equal.
TEST_P(screen_shapes, the_stage_and_mission_cards_are_evenly_spaced) {
  t.w.load_scene_now("mainbar");
  t.step(3);
  click("/menu/start/start");
  click("/menu/mainbar/mission_button");
  click("/menu/stage/stage_0");
  // Both grids have two rows: 6 stages by 3 and 12 missions by 6. They are read after stage_0 is
  // clicked, so the stage cards must still be found once the mission cards are there.
  const struct {
    const char* prefix;
    int per_row;
    int count;
  } grids[] = {{"stage_", 3, 6}, {"mission_", 6, 12}};
  for (const auto& g : grids)
    for (int row = 0; row < g.count / g.per_row; ++row) {
      std::vector<vec4> cards;
      for (int k = 0; k < g.per_row; ++k) {
        scene_object* o = t.w.find(g.prefix + std::to_string(row * g.per_row + k));
        ASSERT_NE(o, nullptr) << g.prefix << row * g.per_row + k;
        cards.push_back(o->get_component<ui_image>()->screen_rect());
      }
      // The first gap of a row is the measure for the rest of it. Cards 100 wide at x = 0 and 120
      // give a gap of 20, so the third must start within a pixel of 240. Rows are not compared
      // with each other.
      const float gap = cards[1].x - (cards[0].x + cards[0].z);
      for (int k = 2; k < g.per_row; ++k)
        EXPECT_NEAR(cards[k].x - (cards[k - 1].x + cards[k - 1].z), gap, 1.0f)
            << g.prefix << "row " << row << ", after card " << k - 1;
    }
}

TEST_P(screen_shapes, every_battle_panel_keeps_its_buttons_clear_and_on_screen) {
  // Set before the scene is loaded, so that the battle starts with this plane; TearDown() puts it
  // back.
  loading::plane_id = all_weapons_plane;  // every touch button shown
  add_physics(t.w);
  t.w.load_scene_now("test");
  t.step(1);
  auto* controls = t.w.find_component<cam_sys>();
  auto* hud = t.w.find_component<ingame_ui>();
  ASSERT_NE(controls, nullptr);
  ASSERT_NE(hud, nullptr);
  check("flying");
  // front() leaves out items with an alpha of 0, so the warning is made visible by hand. No frame
  // runs before the check, so no component can change the alpha back.
  t.w.find("boundary_warning")->get_component<ui_image>()->colour.a = 1;
  check("flying outside the battle area");
  t.w.input.key_down("k");
  t.frames(1);
  t.w.input.key_up("k");
  t.frames(1);
  // Without this the next check could pass on the plain flying screen and say nothing about sniper
  // mode.
  ASSERT_TRUE(controls->sniper_mode);
  check("sniper mode");
  click("/HUD/statebar/pause_button");
  check("pause panel");
  // The pause is ended first, so that the score screen is checked without the pause panel.
  click("/HUD/PausePanel/resume_button");
  hud->battle_end(true);
  t.frames(1);
  check("score screen");
}

TEST_P(screen_shapes, every_tutorial_panel_keeps_its_pictures_and_texts_apart_and_on_screen) {
  t.w.load_scene_now("help");
  t.frames(1);
  for (int step = 0; step < tutorial_steps; ++step) {
    std::string panel = "/help/help" + std::to_string(step);
    // Each step is shown on its own and hidden again, since the panels of two steps shown together
    // would be reported as overlapping.
    set_shown(panel, true);
    check("tutorial " + panel);
    set_shown(panel, false);
  }
}

// F1's list of the controls lies over whatever screen is shown.
TEST_P(screen_shapes, the_controls_panel_fits_over_the_menu_and_the_battle) {
  t.w.add_system(std::make_unique<controls_overlay>(settings{}));
  // The key goes down and up before a frame runs, so the input has to keep a tap until the next
  // frame reads it. Each call toggles the panel.
  auto press_f1 = [&] {
    t.w.input.key_down(controls_overlay::toggle_key);
    t.w.input.key_up(controls_overlay::toggle_key);
    t.frames(2);
  };
  t.w.load_scene_now("mainbar");
  t.step(3);
  click("/menu/start/start");
  press_f1();
  ASSERT_NE(t.w.find(controls_overlay::object_name), nullptr);
  check("controls panel over the hangar");
  // Closes the panel over the hangar, so that the press in the battle opens it afresh.
  press_f1();
  add_physics(t.w);
  t.w.load_scene_now("test");
  t.step(1);
  press_f1();
  ASSERT_NE(t.w.find(controls_overlay::object_name), nullptr);
  check("controls panel over the battle");
}

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const shape_case& c, std::ostream* os) { *os << c.name; }

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    shapes, screen_shapes,
    ::testing::Values(shape_case{"zh_4x3_800x600", {800, 600}, language::zh},
                      shape_case{"en_4x3_800x600", {800, 600}, language::en},
                      shape_case{"zh_16x9_1280x720", {1280, 720}, language::zh},
                      shape_case{"en_16x9_1280x720", {1280, 720}, language::en},
                      shape_case{"zh_16x9_1920x1080", {1920, 1080}, language::zh},
                      shape_case{"en_21x9_2560x1080", {2560, 1080}, language::en},
                      shape_case{"zh_21x9_2560x1080", {2560, 1080}, language::zh},
                      shape_case{"zh_upright_720x1280", {720, 1280}, language::zh},
                      shape_case{"en_upright_720x1280", {720, 1280}, language::en}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
