#include "platform/desktop/desktop_module.h"

#include "platform/al/sound_backend.h"
#include "platform/desktop/sdl_url_opener.h"

namespace af {

bool desktop_session::quit_requested() const { return window->quit_requested(); }

double desktop_session::refresh_period() const { return window->refresh_period(); }

bool desktop_session::screenshot_taken() const { return renderer->screenshot_taken(); }

std::unique_ptr<url_opener> desktop_session::make_url_opener(log_service& log) const {
  return std::make_unique<sdl_url_opener>(log);
}

}  // namespace af

extern "C" af::desktop_session* airfight_open_desktop(af::world& w,
                                                      const af::desktop_launch& launch) {
  af::desktop_backend b = af::attach_desktop(w, launch.backend);
  af::attach_input(*b.window, w, launch.keys);
  w.input.set_dead_zone(launch.dead_zone);
  af::attach_sound(w, launch.master_volume, launch.effects_volume);
  return new af::desktop_session(b.window, b.renderer);
}
