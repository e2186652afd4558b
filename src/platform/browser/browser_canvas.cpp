/*
 * Creates the page's WebGL 2 context and handles what the canvas needs around a frame: its size,
 * screenshots and fullscreen. The constructor leaves the context current, so GL calls can follow
 * at once. A screenshot is a flag that take_screenshot_request collects; the saved file comes back
 * through screenshot_saved and leaves as a browser download.
 */
#include "platform/browser/browser_canvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace af {

namespace {
class webgl_context : public gl_context {
 public:
  explicit webgl_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle) : handle_(handle) {}
  ~webgl_context() override { emscripten_webgl_destroy_context(handle_); }
  webgl_context(const webgl_context&) = delete;
  webgl_context& operator=(const webgl_context&) = delete;

  void make_current() const override { emscripten_webgl_make_context_current(handle_); }
  ivec2 drawable_size() const override {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(browser_canvas::selector, &w, &h);
    return {w, h};
  }

 private:
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle_;
};

// The Blob holds its own copy of the bytes, so the file can be unlinked at once, while the object
// URL stays ten seconds for the browser to read from.
EM_JS(void, offer_download, (const char* path, const char* name), {
  const file = UTF8ToString(path);
  const bytes = FS.readFile(file);
  const url = URL.createObjectURL(new Blob([bytes], {type : 'image/png'}));
  const a = document.createElement('a');
  a.href = url;
  a.download = UTF8ToString(name);
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  FS.unlink(file);
});
}  // namespace

browser_canvas::browser_canvas() {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  // Without alpha the page behind the canvas can't show through pixels the game leaves
  // transparent.
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.antialias = EM_FALSE;
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE h = emscripten_webgl_create_context(selector, &a);
  // Valid handles are positive; zero or a negative result code means failure.
  if (h <= 0) throw gl_error("this browser gives the page no WebGL 2");
  context_ = std::make_shared<webgl_context>(h);
  context_->make_current();
}

browser_canvas::~browser_canvas() = default;

void browser_canvas::before_frame(world& w) {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(selector, &css_w, &css_h);
  const double ratio = emscripten_get_device_pixel_ratio();
  // A box 360 CSS pixels wide at ratio 2.625 gives a buffer 945 wide.
  const int width = static_cast<int>(std::lround(css_w * ratio));
  const int height = static_cast<int>(std::lround(css_h * ratio));
  // A canvas without a box, such as a hidden one, keeps its last size.
  if (width <= 0 || height <= 0) return;
  ivec2 now = context_->drawable_size();
  // Setting a canvas's size clears it even when the size is the same, so it is set only on a
  // change.
  if (now.x != width || now.y != height)
    emscripten_set_canvas_element_size(selector, width, height);
  if (width != w.input.screen_width() || height != w.input.screen_height())
    w.input.set_screen_size(width, height);
}

bool browser_canvas::take_screenshot_request() {
  // Reading the flag clears it, so one request gives one picture.
  bool asked = screenshot_;
  screenshot_ = false;
  return asked;
}

void browser_canvas::screenshot_saved(const std::filesystem::path& file) {
  offer_download(file.c_str(), file.filename().c_str());
}

void browser_canvas::toggle_fullscreen() {
  EmscriptenFullscreenChangeEvent state;
  if (emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen) {
    emscripten_exit_fullscreen();
    return;
  }
  emscripten_request_fullscreen(selector, EM_TRUE);
}

}  // namespace af
