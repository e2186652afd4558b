#pragma once
// The window's events into the input service, for the application: nothing here includes SDL.
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/key_binding.h"

namespace af {

class sdl_window;

// Hands every event the window polls to an SDL input backend with these bindings, for as long
// as the window lives. Throws std::invalid_argument naming a key SDL does not know.
void attach_input(sdl_window& window, world& w, const std::vector<key_binding>& keys);

}  // namespace af
