/*
 * A click plays the clip once; an empty name plays nothing.
 */
#include "platform/ui/ui_click_sound.h"

#include "platform/core/world.h"

namespace af {

void ui_click_sound::on_click() {
  if (!clip.empty()) world().audio.play_clip_at_point(clip, vec3(0), volume);
}

}  // namespace af
