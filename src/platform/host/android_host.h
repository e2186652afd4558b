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

class log_service;
class time_service;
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

// Desktop builds have no host activity: each call is logged and nothing else happens.
class desktop_host : public android_host {
 public:
  explicit desktop_host(log_service& log) : log_(log) {}
  void call(std::string_view method, const std::vector<std::string>& args) override;

 private:
  log_service& log_;
};

// Lets rewarded videos be tried on a desktop: a video "is watched" a few seconds of game time
// after it was asked for. Every other call is only logged.
class demo_host : public android_host {
 public:
  static constexpr std::string_view video_method = "GameVideo1";
  static constexpr std::string_view receiver = "AndroidObj";
  static constexpr std::string_view watched_message = "AdSuccessCallBack";
  static constexpr double video_seconds = 3.0;

  demo_host(log_service& log, const time_service& time) : log_(log), time_(time) {}
  void call(std::string_view method, const std::vector<std::string>& args) override;

 protected:
  void before_delivery() override;

 private:
  struct playing_video {
    double ends_at;
    std::string event;
  };
  log_service& log_;
  const time_service& time_;
  std::vector<playing_video> videos_;
};

}  // namespace af
