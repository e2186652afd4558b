#pragma once
// The window and its OpenGL 3.3 core context, shared by the window system and the renderer
// so whichever goes last closes them (GL objects must be freed while the context lives).
#include <memory>

#include "platform/core/math.h"

struct SDL_Window;

namespace af {

class gl_context {
 public:
  gl_context(SDL_Window* window, void* context) : window_(window), context_(context) {}
  ~gl_context();
  gl_context(const gl_context&) = delete;
  gl_context& operator=(const gl_context&) = delete;

  SDL_Window* window() const { return window_; }
  void make_current() const;
  // Pixels of the framebuffer, which differ from window units on high-DPI screens.
  ivec2 drawable_size() const;

 private:
  SDL_Window* window_;
  void* context_;
};

}  // namespace af
