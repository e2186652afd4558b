#pragma once
// The game's window (SDL2, OpenGL 3.3 core through libepoxy). Before each frame it polls
// SDL's events: quit, resize and the window's own keys (Alt+Enter and F11 fullscreen, F12
// screenshot) are handled here, and every event goes on to the handlers (the input backend).
//
// Full screen asks the window manager; where none answers (a bare X server) the window covers
// the display itself, borderless, so the picture is never left small or cut off.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/world.h"
#include "platform/gl/gl_context.h"

union SDL_Event;
struct SDL_Window;

namespace af {

// The window or its context could not be had; the message says why.
class desktop_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window and its OpenGL 3.3 core context.
class sdl_gl_context : public gl_context {
 public:
  sdl_gl_context(SDL_Window* window, void* context) : window_(window), context_(context) {}
  ~sdl_gl_context() override;
  sdl_gl_context(const sdl_gl_context&) = delete;
  sdl_gl_context& operator=(const sdl_gl_context&) = delete;

  SDL_Window* window() const { return window_; }
  void make_current() const override;
  ivec2 drawable_size() const override;

 private:
  SDL_Window* window_;
  void* context_;
};

struct window_options {
  static constexpr int default_width = 1280;
  static constexpr int default_height = 720;
  int width = default_width;
  int height = default_height;
  bool fullscreen = false;
  bool vsync = true;
  // Sleep to the display rate when swaps return at once (no real vsync, offscreen drivers).
  bool pace = true;
};

class sdl_window : public world_system, public gl_surface {
 public:
  // Throws desktop_error when there is no window or no OpenGL 3.3 core context.
  explicit sdl_window(const window_options& options);
  ~sdl_window() override;

  void before_frame(world& w) override;

  std::vector<std::function<void(const SDL_Event&)>> handlers;

  bool quit_requested() const { return quit_; }
  // F12 was pressed since the last call.
  bool take_screenshot_request() override;
  const std::shared_ptr<gl_context>& context() const override { return context_; }
  // Shows the frame; paces it when the driver does not.
  void swap() override;
  void toggle_fullscreen();
  // Seconds between the display's refreshes (the paced rate when the display does not say).
  double refresh_period() const;

 private:
  void handle(const SDL_Event& e);
  SDL_Window* sdl() const { return sdl_context_->window(); }
  void ask_for_full_screen();
  bool covers_display() const;
  void cover_display();
  void leave_full_screen();

  std::shared_ptr<sdl_gl_context> sdl_context_;
  std::shared_ptr<gl_context> context_;  // the same
  window_options options_;
  bool quit_ = false;
  bool screenshot_ = false;
  std::chrono::steady_clock::time_point last_swap_;
  // Set while a full-screen request waits for the window manager's answer.
  std::optional<std::chrono::steady_clock::time_point> full_screen_check_;
  bool covering_ = false;  // full screen by our own hand
  int windowed_rect_[4] = {0, 0, 0, 0};  // x, y, width, height before full screen
};

}  // namespace af
