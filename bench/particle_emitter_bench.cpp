// Frame cost of many busy emitters: gun tracers of a large dogfight plus smoke.
#include <benchmark/benchmark.h>

#include "platform/render/particle_emitter.h"
#include "test_world.h"

namespace af {
namespace {

void emitters_frame(benchmark::State& state) {
  test_world t;
  const int emitters = static_cast<int>(state.range(0));
  for (int i = 0; i < emitters; ++i) {
    auto* e = t.w.create_object("tracer")->add_component<particle_emitter>();
    e->min_emission = 200;
    e->max_emission = 400;
    e->min_energy = 0.5f;
    e->max_energy = 1.0f;
    e->local_velocity = {0, 0, 350};
    e->rnd_velocity = {1, 1, 0};
  }
  t.step(1.0);  // reach the steady number of particles
  for (auto _ : state) t.w.step(0.02f);
  state.counters["particles_per_emitter"] =
      static_cast<double>(t.w.find_component<particle_emitter>()->particle_count());
}
BENCHMARK(emitters_frame)->Arg(10)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
