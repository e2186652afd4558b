// Progress store on a real file (WAL, synchronous=NORMAL): one autocommitted integer write, and a
// read. The game writes a handful of keys per menu action, so a write should stay under 1 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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

}  // namespace

BENCHMARK_MAIN();
