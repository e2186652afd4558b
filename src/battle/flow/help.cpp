#include "battle/flow/help.h"

#include <array>

#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "platform/store/progress_store.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float lead_in_seconds = 2.0f;
// How long each panel stays up; 52 seconds with the lead-in and the pause after the last.
constexpr std::array<float, 6> panel_seconds = {5, 4, 10, 10, 12, 7};
constexpr float lead_out_seconds = 2.0f;

void show(const object_ref& panel, bool on) {
  if (panel) panel->set_active(on);
}
}  // namespace

void help::describe(describer<help>& d) {
  d.field("help0", &help::help0)
      .field("help1", &help::help1)
      .field("help2", &help::help2)
      .field("help3", &help::help3)
      .field("help4", &help::help4)
      .field("help5", &help::help5);
}

void help::start() { start_routine(show_panels()); }

routine help::show_panels() {
  // Stored first, so a player who closes the game during the tutorial is not shown it again.
  world().store->set_int(store_key::help, 1);
  co_await wait_seconds(lead_in_seconds);
  const std::array<object_ref*, 6> panels = {&help0, &help1, &help2, &help3, &help4, &help5};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    if (i > 0) show(*panels[i - 1], false);
    show(*panels[i], true);
    co_await wait_seconds(panel_seconds[i]);
  }
  show(help5, false);
  co_await wait_seconds(lead_out_seconds);
  loading::go_to(world(), "mainbar");
}

}  // namespace af
