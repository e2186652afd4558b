// Progress store on a real file (WAL, synchronous=NORMAL): one autocommitted integer write, and a
// read. The game writes a handful of keys per menu action, so a write should stay under 1 ms; the
// longest write shows what a checkpoint of the log costs the write that meets it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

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
  std::chrono::duration<double, std::micro> longest{0};
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    store->set_int("money", ++value);
    longest = std::max<decltype(longest)>(longest, std::chrono::steady_clock::now() - started);
  }
  state.counters["longest_write_us"] = longest.count();
}
BENCHMARK(store_set_int)->Unit(benchmark::kMicrosecond);

void store_get_int(benchmark::State& state) {
  const temp_dir dir;
  af::log_service log;
  const auto store = af::progress_store::open(dir.file(), log);
  for (int plane = 0; plane < 16; ++plane) store->set_int("lv" + std::to_string(plane) + "mg", 3);
  for (auto _ : state) benchmark::DoNotOptimize(store->get_int("lv7mg"));
}
BENCHMARK(store_get_int)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
