#pragma once
// The windowed game's sound, without OpenAL's headers for the application to see.
#include "platform/core/world.h"

namespace af {

// Adds the sound system to the world (silent, with one log line, without a device).
void attach_sound(world& w, float master, float effects);

}  // namespace af
