// Progress store on a real file (WAL, synchronous=NORMAL): one autocommitted integer write, and a
// read. The game writes a handful of keys per menu action, so a write should stay under 1 ms.
// Over a long stream of writes with the loading scene's checkpoint between bursts, the slowest
// write stays under 5 ms: no write copies the WAL into the file itself.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log_service.h"
#include "platform/store/progress_store.h"

namespace {

namespace fs = std::filesystem;

class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "airfight-store-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~temp_dir() { fs::remove_all(path_); }
  fs::path file() const { return path_ / af::progress_store::file_name; }

 private:
  fs::path path_;
};

void store_set_int(benchmark::State& state) {
  const temp_dir dir;
  af::log_service log;
  const auto store = af::progress_store::open(dir.file(), log);
  int value = 0;
  for (auto _ : state) store->set_int("money", ++value);
}
BENCHMARK(store_set_int)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void store_get_int(benchmark::State& state) {
  const temp_dir dir;
  af::log_service log;
  const auto store = af::progress_store::open(dir.file(), log);
  for (int plane = 0; plane < 16; ++plane) store->set_int("lv" + std::to_string(plane) + "mg", 3);
  for (auto _ : state) benchmark::DoNotOptimize(store->get_int("lv7mg"));
}
BENCHMARK(store_get_int)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// scene_loads:0 leaves the WAL to the store's own bound, and shows the write that pays for it.
void store_write_stream(benchmark::State& state) {
  constexpr int writes = 5000;
  constexpr int writes_per_scene = 100;
  const bool scene_loads = state.range(0) != 0;
  using clock = std::chrono::steady_clock;
  const auto micros = [](clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  };
  std::vector<double> write_us;
  double slowest_checkpoint_us = 0;
  for (auto _ : state) {
    const temp_dir dir;
    af::log_service log;
    const auto store = af::progress_store::open(dir.file(), log);
    write_us.clear();
    for (int n = 0; n < writes; ++n) {
      if (scene_loads && n % writes_per_scene == 0) {
        const auto start = clock::now();
        store->checkpoint();
        slowest_checkpoint_us = std::max(slowest_checkpoint_us, micros(clock::now() - start));
      }
      const auto start = clock::now();
      store->set_int("lv" + std::to_string(n % 16) + "mg", n);
      write_us.push_back(micros(clock::now() - start));
    }
  }
  std::sort(write_us.begin(), write_us.end());
  state.counters["median_write_us"] = write_us[write_us.size() / 2];
  state.counters["max_write_us"] = write_us.back();
  if (scene_loads) state.counters["max_checkpoint_us"] = slowest_checkpoint_us;
}
BENCHMARK(store_write_stream)
    ->ArgName("scene_loads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
