#pragma once
// A world for tests: in-memory progress store, captured log, time stepped by hand.
#include <memory>
#include <string>

#include "progress/store_keys.h"
#include "game_app.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace af {

class test_world {
 public:
  test_world() {
    register_components();
    store = progress_store::open_in_memory(w.log);
    w.log.capture = true;
    store->set_range_rule(&range_of_key);
    w.store = store.get();
  }

  // Steps frames of `dt` until `seconds` of game time have passed.
  void step(double seconds, double dt = 0.02) {
    double until = w.time.precise_time() + seconds - 1e-6;
    while (w.time.precise_time() < until) w.step(dt);
  }
  void frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) w.step(dt);
  }

  // Outlives the world, as in the game.
  std::unique_ptr<progress_store> store;
  world w;
};

}  // namespace af
