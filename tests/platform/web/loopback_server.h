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

}  // namespace af::test
