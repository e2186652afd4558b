/*
 * Builds the window, then the renderer that draws in it, and adds both to the world only once
 * neither can fail any more.
 */
#include "platform/desktop/desktop_backend.h"

namespace af {

desktop_backend attach_desktop(world& w, const desktop_options& options) {
  auto window = std::make_unique<sdl_window>(options.window);
  std::unique_ptr<gl_renderer> renderer;
  try {
    renderer = std::make_unique<gl_renderer>(*window, w, options.renderer);
  } catch (const gl_error& e) {
    throw desktop_error(e.what());
  }
  // Taken before the moves below empty both unique_ptrs.
  desktop_backend b{window.get(), renderer.get()};
  w.add_system(std::move(window));
  w.add_system(std::move(renderer));
  return b;
}

}  // namespace af
