#include "platform/desktop/desktop_input.h"

#include <SDL.h>

#include <memory>

#include "platform/desktop/sdl_input.h"
#include "platform/desktop/sdl_window.h"

namespace af {

void attach_input(sdl_window& window, world& w, const std::vector<key_binding>& keys) {
  auto input = std::make_shared<sdl_input>(keys);
  // Pads plugged in later still count: SDL reports them as they come.
  if (SDL_NumJoysticks() <= 0) w.log.info("game pad: none connected; keyboard, mouse and touch");
  window.handlers.push_back([input, &w](const SDL_Event& e) { input->handle(e, w); });
}

}  // namespace af
