// Frame cost of a whole fight: computer pilots, weapons, effects and physics together.
#include <benchmark/benchmark.h>

#include "battle/flow/skirmish.h"
#include "game_app.h"
#include "platform/physics.h"
#include "platform/progress_store.h"
#include "platform/world.h"

namespace af {
namespace {

// Runs the scene for a few seconds first so that the pilots have closed in and are fighting.
void skirmish_frame(benchmark::State& state) {
  register_components();
  auto store = progress_store::open_in_memory();
  world w;
  w.store = store.get();
  w.add_system(std::make_unique<physics_world>());
  skirmish::side_a_count = static_cast<int>(state.range(0));
  skirmish::side_b_count = static_cast<int>(state.range(0));
  w.load_scene_now("skirmish");
  for (int i = 0; i < 250; ++i) w.step(0.02f);
  for (auto _ : state) w.step(0.02f);
  state.counters["aircraft"] = static_cast<double>(2 * state.range(0));
  state.counters["objects"] = static_cast<double>(w.object_count());
  state.counters["sim_x_realtime"] =
      benchmark::Counter(0.02, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(skirmish_frame)->Arg(8)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
