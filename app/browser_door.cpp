// The browser's front door: the page's canvas, its input and sound, and the progress kept in
// the browser's storage.
#include <cstdio>

#include "game_app.h"
#include "platform/browser/browser_backend.h"
#include "platform/browser/browser_page.h"
#include "platform/browser/browser_url_opener.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_renderer.h"

namespace af {

namespace {
// Packed with the page: the game's font cut down to the characters it shows.
constexpr const char* page_font = "/fonts/airfight.ttf";
// Pictures are written here, offered as downloads and forgotten.
constexpr const char* screenshot_dir = "/tmp/screenshots";
}  // namespace

// The page has no settings file: the default keys, volumes and dead zone. Without WebGL 2 the
// page says so and the game stops.
void game_app::open_window() {
  browser_options b;
  b.renderer.font = page_font;
  b.renderer.screenshot_dir = screenshot_dir;
  b.keys = bindings();
  b.master_volume = settings_.master_volume;
  b.effects_volume = settings_.effects_volume;
  try {
    renderer_ = attach_browser(*world_, b).renderer;
    world_->input.set_dead_zone(vec2(settings_.dead_zone_x, settings_.dead_zone_y));
  } catch (const gl_error& e) {
    browser_page::fail(std::string("Airfight cannot draw here: ") + e.what() +
                       ". Try a browser with WebGL 2 switched on.");
    failed_ = true;
  }
}

std::unique_ptr<url_opener> game_app::make_url_opener() {
  return std::make_unique<browser_url_opener>(world_->log);
}

// What "saved" means in a browser: each write reaches the browser's storage once the copy that
// follows it has finished.
void game_app::keep_store(progress_store& store) { store.on_saved(browser_page::save_storage); }

bool game_app::window_closed() const { return false; }

bool game_app::screenshot_taken() const { return renderer_ && renderer_->screenshot_taken(); }

double game_app::refresh_period() const { return 0; }

}  // namespace af
