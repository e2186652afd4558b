// The overlay's drawing order on the real menu and battle scenes: screen effects lie under
// the HUD and the panels, and a panel in front hides (or dims) all that lies behind it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/aircraft/aircraft_fixture.h"
#include "battle/flow/loading.h"
#include "platform/render/draw_list.h"
#include "platform/render/generated_texture.h"
#include "platform/render/interpolation.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "services/AndroidTool.h"
#include "test_world.h"

namespace af {
namespace {

// Given both to the input and to the draw list, so that clicks and drawn rectangles share one
// coordinate system.
constexpr vec2 screen{1280, 720};
// Dimmer than this, what lies behind reads as behind.
constexpr float least_dimming = 0.5f;

// Walks up the parents. An object counts as under itself, and a null object is under nothing.
bool under(const scene_object* o, const scene_object* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// x and y are the corner, z and w the width and height. A picture at -10, -10 of 1300 by 740
// reaches 1290 and 730 and so covers 1280 by 720. Text does not count as cover.
bool covers_screen(const overlay_item& item) {
  return item.what == overlay_item::kind::picture && item.rect.x <= 0 && item.rect.y <= 0 &&
         item.rect.x + item.rect.z >= screen.x && item.rect.y + item.rect.w >= screen.y;
}

// Every pixel of the picture fully covers what lies under it.
bool opaque(const overlay_item& item) {
  // The tint alone can make a solid texture see-through, so it is checked before the texture is
  // generated.
  if (item.colour.a < 1) return false;
  image_data texture = generate_texture(item.texture);
  // Without this an empty texture would pass as opaque, since the loop below would find no pixel
  // to object to.
  if (texture.width == 0) return false;
  // Pixels are four bytes, red, green, blue and alpha, so the alpha bytes are at 3, 7, 11 and so
  // on.
  for (std::size_t i = 3; i < texture.rgba.size(); i += 4)
    if (texture.rgba[i] != 255) return false;
  return true;
}

// The item is a copy, but the owner points into the world's tree and is valid only while that
// object lives.
struct drawn {
  overlay_item item;
  const scene_object* owner;
};

class drawing_order : public ::testing::Test {
 protected:
  // The launch parameters and AndroidTool::_single are static state that outlives a world, so they
  // are cleared before a scene loads.
  void SetUp() override {
    loading::reset_launch_parameters();
    AndroidTool::_single = {};
    t.w.input.set_screen_size(static_cast<int>(screen.x), static_cast<int>(screen.y));
  }
  void TearDown() override {
    loading::reset_launch_parameters();
    t.w.time.time_scale = 1;
  }
  // Returns the overlay in drawing order, later items over earlier ones. Items carry only a serial
  // number, so the object tree is walked first to map serials back to objects.
  std::vector<drawn> overlay() {
    std::map<std::uint64_t, const scene_object*> by_serial;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(const scene_object&)> walk = [&](const scene_object& o) {
      by_serial[o.serial()] = &o;
      for (const scene_object* c : o.children()) walk(*c);
    };
    for (const scene_object* r : t.w.roots()) walk(*r);
    draw_list_builder builder;
    interpolation motion;
    draw_list list;
    builder.build(t.w, motion, screen, list);
    std::vector<drawn> out;
    // at() throws for a serial that is not in the tree, so an item without an owner cannot pass
    // unnoticed.
    for (const overlay_item& item : list.overlay) out.push_back({item, by_serial.at(item.serial)});
    return out;
  }
  // A missing object is reported here but null is still returned, so callers have to check before
  // they use it.
  scene_object* object(const std::string& path) {
    scene_object* o = t.w.find(path);
    EXPECT_NE(o, nullptr) << path << " is not shown";
    return o;
  }
  // The frames after the click let the game act on it before the next lookup, which may be for a
  // panel that this click opens.
  void click(const std::string& path) {
    if (scene_object* o = object(path)) ui_input::click(*o);
    t.frames(2);
  }
  test_world t;
};

// The warning outside the battle area at full strength, behind the paused battle.
TEST_F(drawing_order, screen_effects_lie_under_the_hud_and_the_pause_panel) {
  add_physics(t.w);
  t.w.load_scene_now("test");
  t.step(1);
  scene_object* warning = object("/boundary_warning");
  ASSERT_NE(warning, nullptr);
  // Set by hand, so the aircraft need not fly out of the area to bring up the warning.
  warning->get_component<ui_image>()->colour.a = 1;
  click("/HUD/statebar/pause_button");
  ASSERT_NE(t.w.find("/HUD/PausePanel"), nullptr);
  std::vector<drawn> items = overlay();
  // Screen effects: pictures over the whole screen that let clicks through, and their texts.
  auto effect = [](const drawn& d) {
    // The owner is judged, not the item, so a text drawn by an effect's object counts as part of
    // that effect.
    auto* image = d.owner->get_component<ui_image>();
    return image && !image->clickable && image->rect.z >= 1280 && image->rect.w >= 720;
  };
  // With effects at 0 to 2 and the HUD from 3 on, 2 < 3 holds; one effect drawn later, at 5, gives
  // 5 < 3 and fails. If nothing but effects is drawn, first_other stays at the item count.
  std::size_t last_effect = 0, first_other = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (effect(items[i]))
      last_effect = i;
    else
      first_other = std::min(first_other, i);
  }
  // last_effect is also 0 when no effect was found, so the item it points to is checked again;
  // otherwise the comparison below could pass for nothing.
  ASSERT_TRUE(effect(items[last_effect])) << "no screen effect drawn";
  EXPECT_LT(last_effect, first_other) << "the effect of " << items[last_effect].owner->name()
                                      << " is drawn over "
                                      << items[first_other].owner->name();
  // The picture alone would satisfy the checks above, so the warning's text is looked for
  // separately.
  bool warning_text = std::any_of(items.begin(), items.end(), [&](const drawn& d) {
    return d.owner == warning && d.item.what == overlay_item::kind::text;
  });
  EXPECT_TRUE(warning_text);
}

struct front_case {
  const char* name;
  // Clicked in this order; a later path may exist only after the earlier click has opened its
  // screen.
  std::vector<std::string> clicks;
  std::string panel;   // in front
  std::string behind;  // what it must hide or dim
  bool opaque;         // hides it, rather than dims it
  // A button behind the panel, at whose centre the panel must take the click.
  std::string behind_button;
};

// Uses WithParamInterface because TestWithParam would bring in a second testing::Test base beside
// the fixture's.
class front_panels : public drawing_order, public ::testing::WithParamInterface<front_case> {};

TEST_P(front_panels, hide_or_dim_all_that_lies_behind_them) {
  const front_case& c = GetParam();
  // The panel's path decides the scene: /HUD panels need the battle and its physics, the others
  // the menu.
  if (c.panel.starts_with("/HUD")) {
    add_physics(t.w);
    t.w.load_scene_now("test");
    t.step(1);
  } else {
    t.w.load_scene_now("mainbar");
    t.step(3);  // the start panel shows after its wait
  }
  for (const std::string& path : c.clicks) click(path);
  const scene_object* panel = object(c.panel);
  const scene_object* behind = object(c.behind);
  ASSERT_TRUE(panel && behind);
  std::vector<drawn> items = overlay();
  // The panel's first item marks where its drawing starts. From there on, one picture of the panel
  // has to cover the screen and nothing of what lies behind may follow.
  auto first = std::find_if(items.begin(), items.end(),
                            [&](const drawn& d) { return under(d.owner, panel); });
  ASSERT_NE(first, items.end());
  // A hiding panel needs full tint and a solid texture. For a dimming one only the tint's alpha
  // counts, from 0.5 upwards.
  auto cover = std::find_if(first, items.end(), [&](const drawn& d) {
    return under(d.owner, panel) && covers_screen(d.item) &&
           (c.opaque ? opaque(d.item) : d.item.colour.a >= least_dimming);
  });
  EXPECT_NE(cover, items.end()) << c.panel << (c.opaque ? " lets what lies behind show through"
                                                        : " hardly dims what lies behind");
  for (auto it = first; it != items.end(); ++it)
    EXPECT_FALSE(under(it->owner, behind))
        << it->owner->name() << " of " << c.behind << " is drawn over " << c.panel;
  // Clicks stop at the panel too.
  auto* button = object(c.behind_button)->get_component<ui_image>();
  // Drawing order and click order are separate questions, so the hit is looked up in the world,
  // not in the drawn items. It has to belong to the panel; missing the button alone is not enough.
  ui_image* hit = ui_input::topmost_image(t.w, button->centre());
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(under(&hit->object(), panel)) << c.behind_button << " still takes clicks";
}

void PrintTo(const front_case& c, std::ostream* os) { *os << c.name; }

// The menu cases first click through the start panel. In the pause case, the button that must no
// longer take clicks is the one that opened the panel.
INSTANTIATE_TEST_SUITE_P(
    panels, front_panels,
    ::testing::Values(
        front_case{"stage_screen_over_the_hangar",
                   {"/menu/start/start", "/menu/mainbar/mission_button"},
                   "/menu/stage",
                   "/menu/mainbar",
                   true,
                   "/menu/mainbar/next"},
        front_case{"mission_screen_over_the_stage_screen",
                   {"/menu/start/start", "/menu/mainbar/mission_button", "/menu/stage/stage_0"},
                   "/menu/mission_bar",
                   "/menu/stage",
                   true,
                   "/menu/stage/stage_1"},
        front_case{"upgrade_panel_over_the_side_buttons",
                   {"/menu/start/start", "/menu/mainbar/upgrade_button"},
                   "/menu/upgrade_bar",
                   "/menu/mainbar",
                   false,
                   "/menu/mainbar/pre"},
        front_case{"more_panel_over_the_hangar",
                   {"/menu/start/start", "/menu/mainbar/links_button"},
                   "/menu/links_panel",
                   "/menu/mainbar",
                   false,
                   "/menu/mainbar/pre"},
        front_case{"pause_panel_over_the_battle",
                   {"/HUD/statebar/pause_button"},
                   "/HUD/PausePanel",
                   "/HUD/statebar",
                   false,
                   "/HUD/statebar/pause_button"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
