#pragma once
// The page's canvas and its WebGL 2 context. Before each frame it sizes the drawing buffer to
// the canvas's box on the page times the device pixel ratio, so a phone's screen is drawn at its
// own resolution, and tells the input service. Nothing here includes emscripten's headers.
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/gl/gl_context.h"

namespace af {

class browser_canvas : public world_system, public gl_surface {
 public:
  static constexpr const char* selector = "#canvas";

  // Throws gl_error when the page gives no WebGL 2 context.
  browser_canvas();
  ~browser_canvas() override;

  void before_frame(world& w) override;

  const std::shared_ptr<gl_context>& context() const override { return context_; }
  bool take_screenshot_request() override;
  // The browser shows the frame when the animation frame returns.
  void swap() override {}
  // Offers the saved picture as a download, then forgets the file.
  void screenshot_saved(const std::filesystem::path& file) override;

  void ask_for_screenshot() { screenshot_ = true; }
  // Fullscreen needs a gesture: the browser grants it in the next key press or tap.
  void toggle_fullscreen();

 private:
  std::shared_ptr<gl_context> context_;
  bool screenshot_ = false;
};

}  // namespace af
