// Drawn menu frames (1280 x 720, SDL's offscreen driver on llvmpipe) while the advert server
// misbehaves: a list request that hangs (the server takes the connection and never answers, so
// every frame's pump finds the transfer still waiting), and hostile replies that arrive and are
// refused (pictures that are costly to decode, a list of nested brackets). No frame may stand out
// against the same menu with no server.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "e2e/run_binary.h"
#include "game_app.h"
#include "platform/web/loopback_server.h"
#include "platform/web/test_pictures.h"
#include "platform/web/web_service.h"
#include "services/qxuniad.h"

namespace af {
namespace {

constexpr double frame_seconds = 1.0 / 60;
constexpr int warm_up_frames = 10;  // first uploads of meshes, glyphs and pictures
constexpr int measured_frames = 600;

// The frame loop's own processor time: on a loaded machine a frame's wall time is mostly the
// time other processes held the processor, while this counts only the work the frame did.
double main_thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

// The menu's frames against that server (none when empty); the web service should hold
// `transfers` at the end.
void measure_menu_frames(benchmark::State& state, const std::string& ad_server,
                         std::size_t transfers) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  for (auto _ : state) {
    qxuniad::forget_run();
    launch_options o;
    o.data_dir = e2e::fresh_dir("bench-web").string();
    o.scene = "mainbar";
    o.dt = frame_seconds;
    o.dt_given = true;
    o.ad_server = ad_server;
    game_app app(o);
    if (!app.desktop()) {
      state.SkipWithError("no window: no OpenGL 3.3 under the offscreen driver");
      return;
    }
    world& w = app.game_world();
    w.load_scene_now(o.scene);
    for (int i = 0; i < warm_up_frames; ++i) w.step(o.dt);
    std::vector<double> ms, cpu_ms;
    for (int i = 0; i < measured_frames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = main_thread_cpu_ms();
      w.step(o.dt);
      cpu_ms.push_back(main_thread_cpu_ms() - cpu_start);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    if (w.system<web_service>()->transfers() != transfers)
      state.SkipWithError(transfers ? "the request should still hang" : "a reply never came");
    // Which frame, so a spike can be traced to what the menu did then.
    const auto worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
    state.counters["longest_frame_index"] = static_cast<double>(worst);
    state.counters["longest_frame_cpu_index"] =
        static_cast<double>(std::max_element(cpu_ms.begin(), cpu_ms.end()) - cpu_ms.begin());
    std::sort(ms.begin(), ms.end());
    state.counters["median_frame_ms"] = ms[ms.size() / 2];
    state.counters["longest_frame_ms"] = ms.back();
    state.counters["longest_over_median"] = ms.back() / ms[ms.size() / 2];
    state.counters["p99_frame_ms"] = ms[ms.size() * 99 / 100];
    state.counters["frames_over_2x_median"] = static_cast<double>(
        std::count_if(ms.begin(), ms.end(), [&](double f) { return f > 2 * ms[ms.size() / 2]; }));
    std::sort(cpu_ms.begin(), cpu_ms.end());
    state.counters["median_frame_cpu_ms"] = cpu_ms[cpu_ms.size() / 2];
    state.counters["longest_frame_cpu_ms"] = cpu_ms.back();
    state.counters["longest_over_median_cpu"] = cpu_ms.back() / cpu_ms[cpu_ms.size() / 2];
  }
  qxuniad::forget_run();
}

void menu_frames_while_the_advert_request_hangs(benchmark::State& state) {
  silent_server server;
  // 0: no advert server at all, the frames to compare with.
  const bool hang = state.range(0) == 1;
  measure_menu_frames(state, hang ? "http://127.0.0.1:" + std::to_string(server.port) : "",
                      hang ? 1 : 0);
}
BENCHMARK(menu_frames_while_the_advert_request_hangs)
    ->ArgName("hanging")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// What a hostile server sends: a list, and the picture its one advert names.
struct hostile_reply {
  const char* name;
  std::string (*list)(const std::string& picture_url);
  std::string (*picture)();
};

std::string one_advert(const std::string& picture_url) {
  return R"({"time_space": 60, "ad_info": [{"url": "https://a.example/", "pic": ")" +
         picture_url + R"(", "weight": 1}]})";
}
std::string nested_brackets(const std::string&) {
  return std::string(std::size_t{1} << 19, '[') + std::string(std::size_t{1} << 19, ']');
}

const hostile_reply hostile_replies[] = {
    {"radiance_hdr_4096", one_advert, [] { return test::hdr_picture(4096, 500); }},
    {"png_16_bit", one_advert, [] { return test::png_picture(2048, 1024, 16); }},
    {"png_4096_square", one_advert, [] { return test::png_picture(4096, 4096); }},
    {"gif", one_advert, [] { return test::gif_picture(2048, 1024); }},
    {"nested_list_1_mib", nested_brackets, [] { return std::string(); }},
};

void menu_frames_while_a_hostile_advert_arrives(benchmark::State& state) {
  const hostile_reply& reply = hostile_replies[state.range(0)];
  state.SetLabel(reply.name);
  const std::string picture = reply.picture();
  test::loopback_server server;
  server.server.Get("/picture", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content(picture, "application/octet-stream");
  });
  server.server.Post("/qxuniad/qxuniad.php", [&](const httplib::Request&, httplib::Response& a) {
    a.set_content(reply.list(server.url("/picture")), "application/json");
  });
  server.start();
  measure_menu_frames(state, server.url(""), 0);
}
BENCHMARK(menu_frames_while_a_hostile_advert_arrives)
    ->ArgName("reply")
    ->DenseRange(0, std::size(hostile_replies) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
