// A player with only a keyboard, in a window: real key events through SDL's queue and the
// desktop input, from the start panel to a stage, a mission, the battle, Esc, QUIT and back to
// the menu.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "battle/flow/loading.h"
#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_image.h"
#include "under_ci.h"

namespace af {
namespace {

constexpr double frame_seconds = 0.02;

class keyboard_journey : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    dir = e2e::fresh_dir("keyboard-journey");
    // A small window draws fast on a software renderer.
    std::ofstream(dir / "settings.json") << R"({"window": {"width": 640, "height": 360}})";
    loading::reset_launch_parameters();
    launch_options o;
    o.scene = "mainbar";
    o.dt = frame_seconds;
    o.dt_given = true;
    o.data_dir = (dir / "data").string();
    o.config_dir = dir.string();
    o.language = "zh";
    app = std::make_unique<game_app>(o);
    if (!app->desktop()) {
      if (under_ci()) FAIL() << "no window";
      GTEST_SKIP() << "no window or no OpenGL 3.3 here";
    }
    app->game_world().load_scene_now(o.scene);
  }
  void TearDown() override {
    app.reset();
    loading::reset_launch_parameters();
    std::filesystem::remove_all(dir);
  }

  world& w() { return app->game_world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w().step(frame_seconds);
  }
  void seconds(double s) { frames(static_cast<int>(s / frame_seconds + 0.5)); }
  void send(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    frames(1);
  }
  void tap(SDL_Keycode key) {
    send(SDL_KEYDOWN, key);
    send(SDL_KEYUP, key);
  }

  // The picture holding the keyboard focus now, in any scene object.
  const ui_image* focused() {
    for (const scene_object* root : w().roots())
      for (const ui_focus* f : root->get_components_in_children<ui_focus>())
        if (f->focused()) return f->focused();
    return nullptr;
  }
  // Arrows towards the button (a name or a path) until it holds the focus, then Enter.
  void press(const std::string& button) {
    const scene_object* target = w().find(button);
    ASSERT_NE(target, nullptr) << button << " is not on screen";
    if (!focused()) tap(SDLK_DOWN);
    for (int step = 0; step < 16 && focused() && &focused()->object() != target; ++step) {
      const vec4 to = target->get_component<ui_image>()->rect;
      const vec4 from = focused()->rect;
      const vec2 d(to.x + to.z / 2 - from.x - from.z / 2, to.y + to.w / 2 - from.y - from.w / 2);
      if (std::abs(d.y) >= std::abs(d.x))
        tap(d.y > 0 ? SDLK_UP : SDLK_DOWN);
      else
        tap(d.x > 0 ? SDLK_RIGHT : SDLK_LEFT);
    }
    ASSERT_TRUE(focused() && &focused()->object() == target)
        << "the arrows never reached " << button << " (focus on "
        << (focused() ? focused()->object().name() : "nothing") << ")";
    tap(SDLK_RETURN);
  }

  std::filesystem::path dir;
  std::unique_ptr<game_app> app;
};

TEST_F(keyboard_journey, start_stage_mission_fly_pause_quit_and_back_in_the_menu) {
  seconds(3);  // the start panel shows after its wait
  press("/menu/start/start");
  press("mission_button");
  press("stage_0");
  press("mission_0");
  seconds(loading::hand_over_seconds + 1);
  ASSERT_EQ(w().scene_name(), "test");
  seconds(2);  // flying
  tap(SDLK_ESCAPE);
  const double paused_at = w().time.precise_time();
  seconds(0.5);
  EXPECT_EQ(w().time.precise_time(), paused_at) << "Esc paused the battle";
  press("quit_button");
  seconds(loading::hand_over_seconds + 1);
  EXPECT_EQ(w().scene_name(), "mainbar");
}

}  // namespace
}  // namespace af
