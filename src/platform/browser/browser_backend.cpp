/*
 * Builds the canvas, input and renderer before adding any of them, so a constructor that throws
 * leaves the world's systems untouched, and takes the returned raw pointers before the moves empty
 * their owners.
 */
#include "platform/browser/browser_backend.h"

#include "platform/al/sound_backend.h"
#include "platform/browser/browser_canvas.h"

namespace af {

browser_backend attach_browser(world& w, const browser_options& options) {
  auto canvas = std::make_unique<browser_canvas>();
  auto input = std::make_unique<browser_input>(w, *canvas, options.keys);
  auto renderer = std::make_unique<gl_renderer>(*canvas, w, options.renderer);
  browser_backend b{canvas.get(), renderer.get()};
  w.add_system(std::move(canvas));
  w.add_system(std::move(input));
  w.add_system(std::move(renderer));
  attach_sound(w, options.master_volume, options.effects_volume);
  return b;
}

}  // namespace af
