/*
 * Opens the windowed session on a world: the window and renderer come first, since input hooks
 * into that window's handlers, then the dead zone and sound. The session returned answers by
 * asking those two systems.
 */
#include "platform/desktop/desktop_module.h"

#include "platform/al/sound_backend.h"
#include "platform/desktop/sdl_url_opener.h"

namespace af {
namespace {
class sdl_session final : public desktop_session {
 public:
  using desktop_session::desktop_session;
  bool quit_requested() const override { return window->quit_requested(); }
  double refresh_period() const override { return window->refresh_period(); }
  bool screenshot_taken() const override { return renderer->screenshot_taken(); }
  std::unique_ptr<url_opener> make_url_opener(log_service& log) const override {
    return std::make_unique<sdl_url_opener>(log);
  }
};
}  // namespace
}  // namespace af

extern "C" af::desktop_session* airfight_open_desktop(af::world& w,
                                                      const af::desktop_launch& launch) {
  af::desktop_backend b = af::attach_desktop(w, launch.backend);
  af::attach_input(*b.window, w, launch.keys);
  w.input.set_dead_zone(launch.dead_zone);
  af::attach_sound(w, launch.master_volume, launch.effects_volume);
  // The session holds plain pointers to systems the world owns, so it must not be used after the
  // world.
  return new af::sdl_session(b.window, b.renderer);
}
