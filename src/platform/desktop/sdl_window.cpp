#include "platform/desktop/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace af {

namespace {
constexpr int gl_major = 3;
constexpr int gl_minor = 3;
// A swap quicker than this did not wait for the display.
constexpr auto unpaced_swap = std::chrono::microseconds(500);
constexpr auto paced_frame = std::chrono::microseconds(16667);
// A window manager answers a full-screen request within this; none has answered by then.
constexpr auto window_manager_answer = std::chrono::milliseconds(500);

// Where the window really is. On X, SDL reports the full-screen size it asked for even when no
// window manager granted it, so X itself is asked.
SDL_Rect shown_rect(SDL_Window* window) {
  SDL_Rect r{0, 0, 0, 0};
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.w, &r.h);
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return r;
  Display* display = info.info.x11.display;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, info.info.x11.window, &a)) return r;
  ::Window child = 0;
  XTranslateCoordinates(display, info.info.x11.window, a.root, 0, 0, &r.x, &r.y, &child);
  r.w = a.width;
  r.h = a.height;
#endif
  return r;
}

std::string sdl_failure(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs at exit, after SDL_Quit has unloaded the GL driver: what the driver's
// globals still held would read as leaked from an unknown module. Kept mapped, its globals are
// scanned like any other library's and its own leaks name it (tests/lsan.supp).
void keep_gl_driver_mapped() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so"))
          static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        return 0;
      },
      &drivers);
  for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keep_gl_driver_mapped() {}
#endif
}  // namespace

sdl_gl_context::~sdl_gl_context() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void sdl_gl_context::make_current() const { SDL_GL_MakeCurrent(window_, context_); }

ivec2 sdl_gl_context::drawable_size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

sdl_window::sdl_window(const window_options& options) : options_(options) {
  // No SDL audio: OpenAL owns the sound device.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
    throw desktop_error(sdl_failure("cannot start SDL video"));
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl_major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl_minor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow("Airfight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
  if (!window) {
    std::string why = sdl_failure("cannot open a window");
    SDL_Quit();
    throw desktop_error(why);
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::string why = sdl_failure("cannot get an OpenGL 3.3 core context");
    SDL_DestroyWindow(window);
    SDL_Quit();
    throw desktop_error(why);
  }
  sdl_context_ = std::make_shared<sdl_gl_context>(window, context);
  context_ = sdl_context_;
  keep_gl_driver_mapped();
  if (epoxy_gl_version() < gl_major * 10 + gl_minor)
    throw desktop_error("OpenGL 3.3 is needed, the driver gives " +
                        std::to_string(epoxy_gl_version() / 10) + "." +
                        std::to_string(epoxy_gl_version() % 10));
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  last_swap_ = std::chrono::steady_clock::now();
  if (options.fullscreen) ask_for_full_screen();
}

sdl_window::~sdl_window() = default;

void sdl_window::before_frame(world& w) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    handle(e);
    for (auto& h : handlers) h(e);
  }
  if (full_screen_check_ && std::chrono::steady_clock::now() >= *full_screen_check_) {
    full_screen_check_.reset();
    if (!covers_display()) cover_display();
  }
  ivec2 size = context_->drawable_size();
  if (size.x > 0 && size.y > 0 &&
      (size.x != w.input.screen_width() || size.y != w.input.screen_height()))
    w.input.set_screen_size(size.x, size.y);
}

void sdl_window::handle(const SDL_Event& e) {
  if (e.type == SDL_QUIT) quit_ = true;
  if (e.type != SDL_KEYDOWN || e.key.repeat) return;
  SDL_Keycode key = e.key.keysym.sym;
  bool alt_enter = key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT);
  if (alt_enter || key == SDLK_F11) toggle_fullscreen();
  if (key == SDLK_F12) screenshot_ = true;
}

bool sdl_window::take_screenshot_request() {
  bool asked = screenshot_;
  screenshot_ = false;
  return asked;
}

void sdl_window::toggle_fullscreen() {
  const bool full = covering_ || (SDL_GetWindowFlags(sdl()) & SDL_WINDOW_FULLSCREEN);
  if (full)
    leave_full_screen();
  else
    ask_for_full_screen();
}

void sdl_window::ask_for_full_screen() {
  SDL_Window* window = sdl();
  SDL_GetWindowPosition(window, &windowed_rect_[0], &windowed_rect_[1]);
  SDL_GetWindowSize(window, &windowed_rect_[2], &windowed_rect_[3]);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  full_screen_check_ = std::chrono::steady_clock::now() + window_manager_answer;
}

bool sdl_window::covers_display() const {
  SDL_Window* window = sdl();
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0)
    return true;
  const SDL_Rect r = shown_rect(window);
  return r.x == bounds.x && r.y == bounds.y && r.w == bounds.w && r.h == bounds.h;
}

// No window manager took the request: drop it and cover the display with a borderless window.
void sdl_window::cover_display() {
  SDL_Window* window = sdl();
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) return;
  SDL_SetWindowFullscreen(window, 0);
  SDL_SetWindowBordered(window, SDL_FALSE);
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_SetWindowSize(window, bounds.w, bounds.h);
  SDL_RaiseWindow(window);
  covering_ = true;
}

void sdl_window::leave_full_screen() {
  SDL_Window* window = sdl();
  full_screen_check_.reset();
  if (covering_) {
    SDL_SetWindowBordered(window, SDL_TRUE);
    covering_ = false;
  } else {
    SDL_SetWindowFullscreen(window, 0);
  }
  SDL_SetWindowSize(window, windowed_rect_[2], windowed_rect_[3]);
  SDL_SetWindowPosition(window, windowed_rect_[0], windowed_rect_[1]);
}

double sdl_window::refresh_period() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(sdl());
  if (options_.vsync && display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
      mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return std::chrono::duration<double>(paced_frame).count();
}

void sdl_window::swap() {
  auto before = std::chrono::steady_clock::now();
  SDL_GL_SwapWindow(sdl());
  auto after = std::chrono::steady_clock::now();
  if (after - before >= unpaced_swap) {
    last_swap_ = after;
    return;
  }
  // A swap that did not wait (offscreen drivers): without waiting for the frame here, frames
  // queue up in the driver and its memory grows by the frame.
  glFinish();
  after = std::chrono::steady_clock::now();
  if (options_.pace) {
    auto due = last_swap_ + paced_frame;
    if (after < due) std::this_thread::sleep_until(due);
    after = std::max(due, after);
  }
  last_swap_ = after;
}

}  // namespace af
