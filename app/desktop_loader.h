#pragma once
// Opens the window through the desktop module: linked in (tests, benchmarks) or, for the game
// itself, loaded from beside the binary (or the install's library folder) at the first window.
#include <memory>

#include "platform/desktop/desktop_module.h"

namespace af {

// Throws desktop_error when the module cannot be found or the window cannot be opened.
std::unique_ptr<desktop_session> open_desktop(world& w, const desktop_launch& launch);

}  // namespace af
