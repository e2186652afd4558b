#pragma once
// The window, its drawing, input and sound as one module that the game opens only when a window
// is asked for, so a headless run loads none of their libraries (SDL, OpenGL, OpenAL, FreeType).
// The application reaches the open window through desktop_session's virtual calls alone.
// Nothing here includes SDL, OpenGL or OpenAL.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/desktop/desktop_input.h"
#include "platform/host/url_opener.h"

namespace af {

struct desktop_launch {
  desktop_options backend;
  std::vector<key_binding> keys;
  vec2 dead_zone{0};
  float master_volume = 1;
  float effects_volume = 1;
};

// The open window as the application sees it. Its systems belong to the world. The module
// implements it; the destructor lives in the program, so the program holds the type's identity
// that the sanitizers' checks of calls through it look for.
class desktop_session {
 public:
  desktop_session(sdl_window* w, gl_renderer* r) : window(w), renderer(r) {}
  virtual ~desktop_session();
  virtual bool quit_requested() const = 0;
  virtual double refresh_period() const = 0;
  virtual bool screenshot_taken() const = 0;
  // Addresses go to the system's handler (the browser, the store app).
  virtual std::unique_ptr<url_opener> make_url_opener(log_service& log) const = 0;

  sdl_window* const window;
  gl_renderer* const renderer;
};

// The module's one entry: opens the window, adds its systems, input and sound to the world.
// Throws desktop_error, leaving the world as it was.
using open_desktop_function = desktop_session* (*)(world&, const desktop_launch&);
constexpr const char* open_desktop_symbol = "airfight_open_desktop";

}  // namespace af

extern "C" af::desktop_session* airfight_open_desktop(af::world& w,
                                                      const af::desktop_launch& launch);
