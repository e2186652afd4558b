// Mission 29 in a 1280 x 720 window (SDL's offscreen driver on llvmpipe), the autopilot
// flying, at 60 frames a second of game time. Per drawn frame: the CPU time of our code
// (simulation, building and submitting the draw) apart from the driver's (the swap, where
// llvmpipe rasterises), draw calls; and frames per second, start-up to the first drawn frame
// and peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/gl/gl_renderer.h"

namespace af {
namespace {

using clock_type = std::chrono::steady_clock;
constexpr double frame_seconds = 1.0 / 60;
constexpr int frames = 1200;  // 20 s of the battle

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void render_mission_29(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  for (auto _ : state) {
    launch_options o;
    o.data_dir = e2e::fresh_dir("bench-render").string();
    o.scene = "test";
    o.mission = 29;
    o.autopilot = true;
    o.dt = frame_seconds;
    o.dt_given = true;
    auto started = clock_type::now();
    game_app app(o);
    gl_renderer* r = app.renderer();
    if (!r) {
      state.SkipWithError("no window: no OpenGL 3.3 under the offscreen driver");
      return;
    }
    world& w = app.game_world();
    w.load_scene_now(o.scene);
    std::vector<double> ours, sim, build, submit, driver, calls;
    double first_frame = 0, wall = 0;
    for (int i = 0; i < frames; ++i) {
      auto t0 = clock_type::now();
      w.step(o.dt);
      double total = std::chrono::duration<double>(clock_type::now() - t0).count();
      if (i == 0) first_frame = std::chrono::duration<double>(clock_type::now() - started).count();
      const frame_stats& f = r->last_frame();
      ours.push_back(total - f.swap_seconds);
      sim.push_back(total - f.swap_seconds - f.build_seconds - f.submit_seconds);
      build.push_back(f.build_seconds);
      submit.push_back(f.submit_seconds);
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
    state.counters["driver_ms_per_frame_median"] = median(driver) * 1e3;
    state.counters["draw_calls_median"] = median(calls);
    state.counters["draw_calls_max"] = *std::max_element(calls.begin(), calls.end());
    state.counters["fps"] = frames / wall;
    state.counters["first_frame_ms"] = first_frame * 1e3;
    state.counters["peak_rss_mb"] = static_cast<double>(use.ru_maxrss) / 1024;
  }
}
BENCHMARK(render_mission_29)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
