/*
 * Builds the backdrop in one coroutine spread over several frames. The index of the copied sky
 * also picks the fog colour, and when copy_one has nothing to copy it logs a warning and the
 * remaining steps still run.
 */
#include "presentation/back_manager.h"

#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/render_settings.h"

namespace af {

void back_manager::start() { start_routine(dress()); }

scene_object* back_manager::copy_one(const std::vector<object_ref>& all, const char* list_name,
                                     int& chosen) {
  // Set first so that both early returns leave -1, which dress reads as no sky chosen.
  chosen = -1;
  const int count = static_cast<int>(all.size());
  if (count == 0) {
    world().log.warning(std::string("back_manager: ") + list_name + " is empty");
    return nullptr;
  }
  const int i = world().random.range(0, count);
  scene_object* tpl = all[static_cast<std::size_t>(i)].get();
  if (!tpl) {
    world().log.warning(std::string("back_manager: ") + list_name + "[" + std::to_string(i) +
                        "] is missing");
    return nullptr;
  }
  chosen = i;
  return world().instantiate(*tpl, vec3(0), tpl->rotation());
}

routine back_manager::dress() {
  int b = -1, s = -1;
  copy_one(back_all, "back_all", b);
  co_await next_frame();
  object_ref sky = copy_one(sky_all, "sky_all", s);
  co_await next_frame();
  // The chosen sky's own settings, else the scene's.
  render_settings* settings = sky ? sky->get_component_in_children<render_settings>() : nullptr;
  if (!settings) settings = world().find_component<render_settings>();
  if (settings) {
    // Sky 2 with only two colours logs an error and leaves the fog colour as it was; the density
    // below is drawn regardless.
    if (s >= 0 && s < static_cast<int>(fog_color.size()))
      settings->fog_colour = fog_color[static_cast<std::size_t>(s)];
    else if (s >= 0)
      world().log.error("back_manager: fog_color has no entry for sky " + std::to_string(s) + " (" +
                        std::to_string(fog_color.size()) + " colours for " +
                        std::to_string(sky_all.size()) + " skies)");
    settings->fog_density = world().random.range(min_fog_density, max_fog_density);
  }
  // Comes last, so the new sky and fog are in place when the probe renders.
  if (reflection_probe* probe = reflectionprobe.get()) probe->render_probe();
}

}  // namespace af
