#pragma once
// A real HTTP server on 127.0.0.1 in a thread of the test, on a free port. Register the routes,
// then start(). Handlers that hold a reply back wait for release() (or the server's end).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace af::test {

class loopback_server {
 public:
  ~loopback_server() { stop(); }

  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    release();
    if (!thread_.joinable()) return;
    server.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  // Blocks a handler until release() or the end.
  void hold() const {
    while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void release() { released_ = true; }

  httplib::Server server;

 private:
  int port_ = 0;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

// A binary PNM picture (which stb_image reads) of that size; its top row red, the rest blue.
inline std::string pnm_picture(int w, int h) {
  std::string p = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p += y == 0 ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
  return p;
}

// Only the header of a picture far too large to decode.
inline std::string huge_picture_header(int w, int h) {
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + std::string(64, '\0');
}

}  // namespace af::test
