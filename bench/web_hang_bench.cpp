// Menu frames while the advert list request hangs: the server takes the connection and never
// answers, so every frame's pump finds the transfer still waiting. No frame may stand out.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/web/web_service.h"
#include "services/qxuniad.h"
#include "test_world.h"

namespace af {
namespace {

constexpr int measured_frames = 300;

// A socket on 127.0.0.1 that is listened on but never accepted from: connections complete in
// the kernel and then nothing comes back.
struct silent_server {
  silent_server() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 8);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~silent_server() { close(fd); }
  int fd = -1;
  int port = 0;
};

void menu_frames_while_the_advert_request_hangs(benchmark::State& state) {
  silent_server server;
  qxuniad::forget_run();
  // 0: no advert server at all, the frames to compare with.
  const bool hang = state.range(0) == 1;
  qxuniad::ad_server_setting = hang ? "http://127.0.0.1:" + std::to_string(server.port) : "";
  double worst_ratio = 0, median_ms = 0, worst_ms = 0;
  std::size_t hanging = 0;
  for (auto _ : state) {
    test_world t;
    t.w.add_system(std::make_unique<web_service>());
    t.w.load_scene_now("mainbar");
    t.frames(5);
    std::vector<double> ms;
    for (int i = 0; i < measured_frames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      t.w.step(0.02);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    hanging = t.w.system<web_service>()->transfers();
    std::sort(ms.begin(), ms.end());
    median_ms = ms[ms.size() / 2];
    worst_ms = ms.back();
    worst_ratio = std::max(worst_ratio, worst_ms / median_ms);
  }
  if (hanging != (hang ? 1u : 0u)) state.SkipWithError("the request should still hang");
  qxuniad::ad_server_setting.clear();
  qxuniad::forget_run();
  state.counters["median_frame_ms"] = median_ms;
  state.counters["longest_frame_ms"] = worst_ms;
  state.counters["longest_over_median"] = worst_ratio;
}
BENCHMARK(menu_frames_while_the_advert_request_hangs)
    ->ArgName("hanging")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
