// A whole headless sortie as a player would start it: process start to exit, autopilot flying
// mission 29 (stage 2's first boss). Reports simulated seconds per wall second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"

namespace af {
namespace {

void sortie_mission_29(benchmark::State& state) {
  double sim = 0, wall = 0;
  for (auto _ : state) {
    // A fresh store each time: the pilots' skill follows the store's progress.
    auto dir = e2e::fresh_dir("bench-sortie").string();
    auto started = std::chrono::steady_clock::now();
    auto r = e2e::run_airfight(
        "--headless --scene test --mission 29 --autopilot --seed 1 "
        "--until-scene mainbar --seconds 900 --data-dir " +
        dir);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto s = nlohmann::json::parse(r.out.substr(r.out.find_last_of('{')));
    sim += s["sim_seconds"].get<double>();
    if (s["result"] != "win") state.counters["not_won"] += 1;
  }
  state.counters["sim_x_realtime"] = sim / wall;
}
BENCHMARK(sortie_mission_29)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
