// The desktop's front door: an SDL window, or headless when there is none.
#include <cstdio>

#include "game_app.h"
#include "platform/al/sound_backend.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/sdl_url_opener.h"
#include "soak_run.h"

namespace af {

// Where the game can go on without a window, it does: headless, saying why.
void game_app::open_window() {
  load_settings_file();
  desktop_options d;
  d.window.width = settings_.window_width;
  d.window.height = settings_.window_height;
  d.window.fullscreen = options_.fullscreen || settings_.fullscreen;
  d.renderer.font = settings_.font;
  d.window.pace = !options_.dt_given && options_.screenshot.empty();
  d.renderer.screenshot_dir = data_dir_for(options_) / "screenshots";
  d.renderer.screenshot_file = options_.screenshot;
  d.renderer.screenshot_at = options_.screenshot_at;
  try {
    desktop_backend b = attach_desktop(*world_, d);
    window_ = b.window;
    renderer_ = b.renderer;
    attach_input(*window_, *world_, bindings());
    world_->input.set_dead_zone(vec2(settings_.dead_zone_x, settings_.dead_zone_y));
    attach_sound(*world_, settings_.master_volume, settings_.effects_volume);
  } catch (const desktop_error& e) {
    std::fprintf(stderr, "airfight: %s; running headless\n", e.what());
    world_->log.warning(std::string("window: ") + e.what());
    options_.headless = true;
  }
}

std::unique_ptr<url_opener> game_app::make_url_opener() {
  if (window_) return std::make_unique<sdl_url_opener>(world_->log);
  return std::make_unique<logging_url_opener>(world_->log);
}

// The file itself lasts.
void game_app::keep_store(progress_store&) {}

bool game_app::window_closed() const { return window_ && window_->quit_requested(); }

double game_app::refresh_period() const { return window_ ? window_->refresh_period() : 0; }

int game_app::run() {
  if (options_.soak > 0) {
    int code = 0;
    if (guarded([&] {
          read_content();
          code = run_soak(*world_, options_);
        }))
      return keeping_progress(code);
    return finish();
  }
  start();
  while (frame()) {
  }
  return finish();
}

}  // namespace af
