/*
 * The stored help flag, read after the splash wait, picks the main menu when non-zero and the
 * tutorial otherwise.
 */
#include "battle/flow/logo.h"

#include "progress/store_keys.h"
#include "platform/store/progress_store.h"
#include "platform/core/world.h"

namespace af {

void logo::start() { start_routine(show_splash()); }

routine logo::show_splash() {
  co_await wait_seconds(splash_seconds);
  bool seen_tutorial = world().store->get_int(store_key::help) != 0;
  world().load_scene(seen_tutorial ? "mainbar" : "help");
}

}  // namespace af
