// The desktop's front door: an SDL window, opened through the desktop module, or headless when
// there is none.
#include <cstdio>

#include "desktop_loader.h"
#include "game_app.h"
#include "soak_run.h"

namespace af {

// Where the game can go on without a window, it does: headless, saying why.
void game_app::open_window() {
  // Has to come first: the launch values below, bindings() included, are copied from settings_.
  load_settings_file();
  desktop_launch d;
  d.backend.window.width = settings_.window_width;
  d.backend.window.height = settings_.window_height;
  d.backend.window.fullscreen = options_.fullscreen || settings_.fullscreen;
  d.backend.renderer.font = settings_.font;
  // Pacing is for runs that follow the real clock; a fixed --dt or a screenshot run goes without
  // it.
  d.backend.window.pace = !options_.dt_given && options_.screenshot.empty();
  d.backend.renderer.screenshot_dir = data_dir_for(options_) / "screenshots";
  d.backend.renderer.screenshot_file = options_.screenshot;
  d.backend.renderer.screenshot_at = options_.screenshot_at;
  d.keys = bindings();
  d.dead_zone = vec2(settings_.dead_zone_x, settings_.dead_zone_y);
  d.master_volume = settings_.master_volume;
  d.effects_volume = settings_.effects_volume;
  try {
    desktop_ = open_desktop(*world_, d);
    renderer_ = desktop_->renderer;
  } catch (const desktop_error& e) {
    std::fprintf(stderr, "airfight: %s; running headless\n", e.what());
    world_->log.warning(std::string("window: ") + e.what());
    // The rest of the game reads this flag, so frames now last options_.dt and the stored language
    // is not used. With renderer_ still null, should_stop() also applies the time limit of a
    // headless run.
    options_.headless = true;
  }
}

std::unique_ptr<url_opener> game_app::make_url_opener() {
  // Depends on desktop_, so the constructor calls this after open_window().
  if (desktop_) return desktop_->make_url_opener(world_->log);
  return std::make_unique<logging_url_opener>(world_->log);
}

// The file itself lasts.
void game_app::keep_store(progress_store&) {}

bool game_app::window_closed() const { return desktop_ && desktop_->quit_requested(); }

bool game_app::screenshot_taken() const { return desktop_ && desktop_->screenshot_taken(); }

// Without a window the period is 0, which makes snapped_to_refresh() return its measurement
// unchanged.
double game_app::refresh_period() const { return desktop_ ? desktop_->refresh_period() : 0; }

int game_app::run() {
  if (options_.soak > 0) {
    int code = 0;
    // A soak run skips start() and frame() and brings its own exit code. If the guard reports
    // failure, that code is dropped and finish() decides.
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
