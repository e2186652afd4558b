// Drawn menu frames (1280 x 720, SDL's offscreen driver on llvmpipe) while the advert list
// request hangs: the server takes the connection and never answers, so every frame's pump finds
// the transfer still waiting. No frame may stand out against the same menu with no server.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/web/web_service.h"
#include "services/qxuniad.h"

namespace af {
namespace {

constexpr double frame_seconds = 1.0 / 60;
constexpr int warm_up_frames = 10;  // first uploads of meshes, glyphs and pictures
constexpr int measured_frames = 600;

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
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  silent_server server;
  // 0: no advert server at all, the frames to compare with.
  const bool hang = state.range(0) == 1;
  for (auto _ : state) {
    qxuniad::forget_run();
    launch_options o;
    o.data_dir = e2e::fresh_dir("bench-web").string();
    o.scene = "mainbar";
    o.dt = frame_seconds;
    o.dt_given = true;
    if (hang) o.ad_server = "http://127.0.0.1:" + std::to_string(server.port);
    game_app app(o);
    if (!app.desktop()) {
      state.SkipWithError("no window: no OpenGL 3.3 under the offscreen driver");
      return;
    }
    world& w = app.game_world();
    w.load_scene_now(o.scene);
    for (int i = 0; i < warm_up_frames; ++i) w.step(o.dt);
    std::vector<double> ms;
    for (int i = 0; i < measured_frames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      w.step(o.dt);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    const std::size_t hanging = w.system<web_service>()->transfers();
    if (hanging != (hang ? 1u : 0u)) state.SkipWithError("the request should still hang");
    // Which frame, so a spike can be traced to what the menu did then.
    const auto worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
    state.counters["longest_frame_index"] = static_cast<double>(worst);
    std::sort(ms.begin(), ms.end());
    state.counters["median_frame_ms"] = ms[ms.size() / 2];
    state.counters["longest_frame_ms"] = ms.back();
    state.counters["longest_over_median"] = ms.back() / ms[ms.size() / 2];
    state.counters["p99_frame_ms"] = ms[ms.size() * 99 / 100];
    state.counters["frames_over_2x_median"] = static_cast<double>(
        std::count_if(ms.begin(), ms.end(), [&](double f) { return f > 2 * ms[ms.size() / 2]; }));
  }
  qxuniad::forget_run();
}
BENCHMARK(menu_frames_while_the_advert_request_hangs)
    ->ArgName("hanging")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
