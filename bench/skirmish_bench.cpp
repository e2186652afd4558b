// Frame cost of a whole fight: computer pilots, weapons, effects and physics together.
// Each run flies the same seeded battle: a fixed warm-up (the pilots close in and start
// fighting), then a fixed stretch of frames, each timed; the median frame is the figure.
// Two layouts: the sides lined up in columns facing each other (every enemy in every firing
// cone) and a furball (scattered over the battle area at random places and headings).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "skirmish_battle.h"

namespace af {
namespace {

constexpr int warm_up_frames = 250;
constexpr int measured_frames = 500;
// From the load on, through frame 250 (5 s at dt 0.02, when every pilot's first attack falls
// due) and the stretch the median frame is taken over.
constexpr int start_frames = warm_up_frames + measured_frames;

double timed_step(skirmish_battle& b) {
  auto started = std::chrono::steady_clock::now();
  b.step();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
      .count();
}

double median_of(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void frames_of(benchmark::State& state, layout l) {
  skirmish_battle b(static_cast<int>(state.range(0)), l);
  for (int i = 0; i < warm_up_frames; ++i) b.step();
  std::vector<double> frame_us;
  frame_us.reserve(measured_frames);
  for (auto _ : state) frame_us.push_back(timed_step(b));
  state.counters["median_frame_us"] = median_of(frame_us);
  state.counters["aircraft"] = static_cast<double>(2 * state.range(0));
  state.counters["us_per_aircraft"] = state.counters["median_frame_us"] / (2 * state.range(0));
  state.counters["objects"] = static_cast<double>(b.w.object_count());
}

void skirmish_frame(benchmark::State& state) { frames_of(state, layout::columns); }
void furball_frame(benchmark::State& state) { frames_of(state, layout::furball); }

void skirmish_start_frames(benchmark::State& state) {
  skirmish_battle b(static_cast<int>(state.range(0)), layout::columns);
  std::vector<double> frame_us;
  frame_us.reserve(start_frames);
  for (auto _ : state) frame_us.push_back(timed_step(b));
  const auto longest = std::max_element(frame_us.begin(), frame_us.end());
  const double median = median_of(frame_us);
  state.counters["median_frame_us"] = median;
  state.counters["max_frame_us"] = *longest;
  state.counters["max_over_median"] = *longest / median;
  state.counters["slowest_frame"] = static_cast<double>(longest - frame_us.begin());
}
BENCHMARK(skirmish_frame)
    ->Arg(8)
    ->Arg(50)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(measured_frames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(furball_frame)
    ->Arg(8)
    ->Arg(50)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(measured_frames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(skirmish_start_frames)->Arg(500)->Iterations(start_frames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
