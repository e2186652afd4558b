// The engine's own costs with 10,000 scene objects: tag lookups and a frame of updates.
#include <benchmark/benchmark.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {
namespace {

constexpr int object_count = 10000;

// A minimal component, so the frame benchmark measures mostly the engine's cost of reaching each
// update.
class spinner : public typed_component<spinner> {
 public:
  static constexpr const char* type_name = "bench_spinner";
  static void describe(describer<spinner>&) {}
  float angle = 0;
  void update() override { angle += world().time.delta_time(); }
};

// Tags object 0 and then one in every tagged_every: 10000 / 20 = 500 tags objects 0, 500 and so on
// to 9500, which makes 20.
void fill(world& w, int tagged_every) {
  for (int i = 0; i < object_count; ++i) {
    scene_object* o = w.create_object("o" + std::to_string(i));
    o->add_component<spinner>();
    if (i % tagged_every == 0) o->set_tag("Player");
  }
}

void tag_lookup_20_of_10000(benchmark::State& state) {
  world w;
  fill(w, object_count / 20);
  for (auto _ : state) {
    auto found = w.find_all_with_tag("Player");
    // Keeps the compiler from discarding the lookup's result.
    benchmark::DoNotOptimize(found.data());
    if (found.size() != 20) state.SkipWithError("expected 20 objects");
  }
}
BENCHMARK(tag_lookup_20_of_10000);

void frame_updating_10000_components(benchmark::State& state) {
  world w;
  fill(w, object_count);
  // Outside the timed loop, so first-frame work is not counted.
  w.step(0.02f);  // starts
  for (auto _ : state) w.step(0.02f);
  state.counters["components"] = object_count;
}
BENCHMARK(frame_updating_10000_components)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
