#pragma once
// The Android side of the application (the host activity): void methods called by name with
// string arguments, and reports sent back as engine messages to a named scene object.
//
// A real host answers on its own thread, so reports are queued and handed to the scene on the
// main thread at the start of the next frame (before physics and updates), in the order sent.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace af {

class world;

class android_host {
 public:
  virtual ~android_host() = default;

  // Fire and forget: the host neither answers the call nor holds the game up.
  virtual void call(std::string_view method, const std::vector<std::string>& args) = 0;

  // Any thread: an engine message with a text argument for the active scene object of that name.
  void report(std::string object_name, std::string method, std::string arg);

  // Main thread, once per frame: sends the waiting reports. A missing receiver is logged.
  void deliver_reports(world& w);

  // The host's exit flow has ended the game; the application stops at the end of the frame.
  virtual bool exit_requested() const { return false; }

 protected:
  // Main thread, just before delivery: hosts that answer later queue their due reports here.
  virtual void before_delivery() {}

 private:
  struct pending_report {
    std::string object_name;
    std::string method;
    std::string arg;
  };
  std::mutex mutex_;
  std::vector<pending_report> reports_;
};

// Sets w.host and makes the world deliver the host's reports each frame. The host must outlive
// the world.
void attach_android_host(world& w, android_host& host);

// "name(arg, ...)": how hosts write a call into the log.
std::string host_call_text(std::string_view method, const std::vector<std::string>& args);

}  // namespace af
