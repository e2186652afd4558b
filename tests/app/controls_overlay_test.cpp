/*
 * Checks the overlay that lists the bound keys, driven through a test world with simulated key
 * presses and frames. The world owns the overlay as a system; the fixture keeps a plain pointer to
 * compare its state with the panel in the scene.
 */
#include "controls_overlay.h"

#include <gtest/gtest.h>

#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"

namespace af {
namespace {

class controls_overlay_test : public ::testing::Test {
 protected:
  controls_overlay_test() {
    settings s;
    s.keys[0] = {"X"};  // gun
    auto o = std::make_unique<controls_overlay>(s);
    // Taken before the move, which leaves o empty; valid as long as the world keeps the system.
    overlay = o.get();
    t.w.add_system(std::move(o));
  }
  // The key is up again before the frames run, so a press must count without being held.
  void press_f1() {
    t.w.input.key_down("f1");
    t.w.input.key_up("f1");
    t.frames(2);
  }
  test_world t;
  controls_overlay* overlay = nullptr;
};

TEST_F(controls_overlay_test, f1_shows_the_bound_keys_on_a_panel_and_f1_again_hides_it) {
  press_f1();
  ASSERT_TRUE(overlay->shown());
  scene_object* panel = t.w.find(controls_overlay::object_name);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->get_component<ui_image>()->shown());
  std::vector<std::string> texts;
  for (const scene_object* line : panel->children())
    texts.push_back(line->get_component<ui_label>()->text);
  EXPECT_EQ(texts, overlay->lines());
  EXPECT_EQ(texts[1], "X: machine gun (hold)");
  EXPECT_EQ(texts[7], "Up / W: stick up");
  // On top of every picture made before it, so it takes clicks on it.
  EXPECT_EQ(&ui_input::topmost_image(t.w, {640, 360})->object(), panel);

  press_f1();
  EXPECT_FALSE(overlay->shown());
  EXPECT_EQ(t.w.find(controls_overlay::object_name), nullptr);
}

// After one frame the overlay must have noticed the loss, or the next F1 would hide instead of
// show.
TEST_F(controls_overlay_test, a_scene_load_that_took_the_panel_leaves_it_hidden) {
  press_f1();
  t.w.destroy(t.w.find(controls_overlay::object_name));
  t.frames(1);
  EXPECT_FALSE(overlay->shown());
  press_f1();
  EXPECT_TRUE(overlay->shown());
}

}  // namespace
}  // namespace af
