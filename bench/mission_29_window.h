#pragma once
// Mission 29 in a 1280 x 720 window (SDL's offscreen driver on llvmpipe), the autopilot
// flying at 60 frames a second of game time: the battle the drawing benchmarks draw.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/desktop/desktop_module.h"
#include "platform/gl/gl_renderer.h"

namespace af {

struct mission_29_window {
  static constexpr double frame_seconds = 1.0 / 60;
  static constexpr int frames = 1200;  // 20 s of the battle

  static launch_options options() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    launch_options o;
    o.data_dir = e2e::fresh_dir("bench-render").string();
    o.scene = "test";
    o.mission = 29;
    o.autopilot = true;
    o.dt = frame_seconds;
    o.dt_given = true;
    return o;
  }

  launch_options launch = options();
  game_app app{launch};
  // Null without a window: no OpenGL 3.3 under the offscreen driver.
  gl_renderer* renderer = app.desktop() ? app.desktop()->renderer : nullptr;

  mission_29_window() {
    if (renderer) app.game_world().load_scene_now(launch.scene);
  }
  void step() { app.game_world().step(launch.dt); }
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace af
