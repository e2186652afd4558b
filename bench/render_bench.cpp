// Mission 29 drawn (mission_29_window.h). Per drawn frame: the CPU time of our code
// (simulation, building and submitting the draw) apart from the driver's (the swap, where
// llvmpipe rasterises), the time and this thread's processor time from the first to the last
// GL call, draw calls; and frames per second, start-up to the first drawn frame and peak
// resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "mission_29_window.h"

namespace af {
namespace {

using clock_type = std::chrono::steady_clock;

void render_mission_29(benchmark::State& state) {
  for (auto _ : state) {
    auto started = clock_type::now();
    mission_29_window battle;
    gl_renderer* r = battle.renderer;
    if (!r) {
      state.SkipWithError("no window: no OpenGL 3.3 under the offscreen driver");
      return;
    }
    std::vector<double> ours, sim, build, submit, submit_cpu, driver, calls;
    double first_frame = 0, wall = 0;
    for (int i = 0; i < mission_29_window::frames; ++i) {
      auto t0 = clock_type::now();
      battle.step();
      double total = std::chrono::duration<double>(clock_type::now() - t0).count();
      if (i == 0) first_frame = std::chrono::duration<double>(clock_type::now() - started).count();
      const frame_stats& f = r->last_frame();
      ours.push_back(total - f.swap_seconds);
      sim.push_back(total - f.swap_seconds - f.build_seconds - f.submit_seconds);
      build.push_back(f.build_seconds);
      submit.push_back(f.submit_seconds);
      submit_cpu.push_back(f.submit_cpu_seconds);
      driver.push_back(f.swap_seconds);
      calls.push_back(f.draw_calls);
      wall += total;
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["our_ms_per_frame_median"] = median(ours) * 1e3;
    state.counters["sim_ms_median"] = median(sim) * 1e3;
    state.counters["build_ms_median"] = median(build) * 1e3;
    state.counters["submit_ms_median"] = median(submit) * 1e3;
    state.counters["submit_cpu_ms_median"] = median(submit_cpu) * 1e3;
    state.counters["driver_ms_per_frame_median"] = median(driver) * 1e3;
    state.counters["draw_calls_median"] = median(calls);
    state.counters["draw_calls_max"] = *std::max_element(calls.begin(), calls.end());
    state.counters["fps"] = mission_29_window::frames / wall;
    state.counters["first_frame_ms"] = first_frame * 1e3;
    state.counters["peak_rss_mb"] = static_cast<double>(use.ru_maxrss) / 1024;
  }
}
BENCHMARK(render_mission_29)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
