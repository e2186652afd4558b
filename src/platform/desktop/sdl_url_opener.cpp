/*
 * Hands an address to the system through SDL; a failure becomes a warning, not an exception.
 */
#include "platform/desktop/sdl_url_opener.h"

#include <SDL.h>

#include "platform/core/log_service.h"

namespace af {

void sdl_url_opener::open(const std::string& url) {
  log_.info("open url " + url);
  if (SDL_OpenURL(url.c_str()) != 0)
    log_.warning("open url: the system could not open it: " + std::string(SDL_GetError()));
}

}  // namespace af
