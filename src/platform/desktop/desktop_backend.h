#pragma once
// The windowed game's systems: the window with its events and the renderer. Nothing here
// includes SDL or OpenGL, so the application can open them without seeing either.
#include "platform/gl/gl_renderer.h"
#include "platform/desktop/sdl_window.h"

namespace af {

struct desktop_options {
  window_options window;
  renderer_options renderer;
};

struct desktop_backend {
  sdl_window* window = nullptr;  // owned by the world
  gl_renderer* renderer = nullptr;
};

// Opens the window and adds its systems to the world, after those already there (physics),
// so they see each step's result. Throws desktop_error, leaving the world as it was.
desktop_backend attach_desktop(world& w, const desktop_options& options);

}  // namespace af
