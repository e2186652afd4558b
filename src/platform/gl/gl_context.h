#pragma once
// What the renderer needs from the window it draws into, whatever opened it (an SDL window,
// a browser canvas). The context is shared by the window and the renderer, so whichever goes
// last closes it (GL objects must be freed while the context lives).
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/core/math.h"

namespace af {

// A shader the driver would not build; the message has its log.
class gl_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class gl_context {
 public:
  virtual ~gl_context() = default;
  virtual void make_current() const = 0;
  // Pixels of the framebuffer, which differ from window units on high-DPI screens.
  virtual ivec2 drawable_size() const = 0;
};

class gl_surface {
 public:
  virtual ~gl_surface() = default;
  virtual const std::shared_ptr<gl_context>& context() const = 0;
  // The player asked for a picture of the screen since the last call.
  virtual bool take_screenshot_request() = 0;
  // Shows the frame.
  virtual void swap() = 0;
  // A picture the player asked for was written to the file.
  virtual void screenshot_saved(const std::filesystem::path&) {}
};

}  // namespace af
