#pragma once
// The page's systems: the canvas with its input, the renderer and the sound. Nothing here
// includes emscripten's headers, so the application can open them without seeing them.
#include <string>
#include <vector>

#include "platform/browser/browser_input.h"
#include "platform/gl/gl_renderer.h"

namespace af {

class browser_canvas;

struct browser_options {
  renderer_options renderer;
  std::vector<key_binding> keys;
  float master_volume = 1;
  float effects_volume = 1;
};

struct browser_backend {
  browser_canvas* canvas = nullptr;  // owned by the world
  gl_renderer* renderer = nullptr;
};

// Adds the canvas, its input, the renderer and the sound to the world, after the systems
// already there (physics). Throws gl_error without WebGL 2, leaving the world as it was.
browser_backend attach_browser(world& w, const browser_options& options);

}  // namespace af
