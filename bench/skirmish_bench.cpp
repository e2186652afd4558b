// Frame cost of a whole fight: computer pilots, weapons, effects and physics together.
// Each run flies the same seeded battle: a fixed warm-up (the pilots close in and start
// fighting), then a fixed stretch of frames, each timed; the median frame is the figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "battle/flow/skirmish.h"
#include "game_app.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/store/progress_store.h"

namespace af {
namespace {

constexpr int warm_up_frames = 250;
constexpr int measured_frames = 500;

void skirmish_frame(benchmark::State& state) {
  register_components();
  auto store = progress_store::open_in_memory();
  world w;
  w.store = store.get();
  w.random.reseed(1);
  w.add_system(std::make_unique<physics_world>());
  skirmish::side_a_count = static_cast<int>(state.range(0));
  skirmish::side_b_count = static_cast<int>(state.range(0));
  w.load_scene_now("skirmish");
  for (int i = 0; i < warm_up_frames; ++i) w.step(0.02);
  std::vector<double> frame_us;
  frame_us.reserve(measured_frames);
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    w.step(0.02);
    frame_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
            .count());
  }
  std::nth_element(frame_us.begin(), frame_us.begin() + frame_us.size() / 2, frame_us.end());
  state.counters["median_frame_us"] = frame_us[frame_us.size() / 2];
  state.counters["aircraft"] = static_cast<double>(2 * state.range(0));
  state.counters["objects"] = static_cast<double>(w.object_count());
}
BENCHMARK(skirmish_frame)
    ->Arg(8)
    ->Arg(50)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(measured_frames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
