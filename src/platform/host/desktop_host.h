#pragma once
// Where the game is its own host (a desktop): the host pages open in the browser, the exit
// flow ends the game, and a request for a rewarded video, which no desktop can show, tells
// the player so. Every call is logged first, as on a phone.
//
// content/host/desktop.json: {"privacy": URL, "support": URL, "more_games": URL}, http or https.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/android_host.h"

namespace af {

class log_service;
class time_service;

struct desktop_pages {
  static constexpr const char* file = "host/desktop.json";
  std::string privacy;
  std::string support;
  std::string more_games;

  // From JSON text; `origin` names it in the content_error for a missing or bad address.
  static desktop_pages parse(const std::string& json_text, const std::string& origin);
  // content_dir/host/desktop.json; throws content_error when it is missing or broken.
  static desktop_pages load(const std::filesystem::path& content_dir);
};

class desktop_host : public android_host {
 public:
  static constexpr std::string_view exit_method = "WyxToAndroidExit";
  static constexpr std::string_view privacy_method = "showPrivacy";
  static constexpr std::string_view support_method = "KeFu";
  static constexpr std::string_view more_games_method = "MoreGame";
  static constexpr std::string_view video_method = "GameVideo1";
  // Shown for a few seconds over the screen.
  static constexpr const char* no_video_notice = "本机无法播放视频";
  static constexpr float notice_seconds = 2.5f;
  static constexpr const char* notice_name = "host_notice";

  // The world must outlive the host's calls; the host may outlive the world.
  desktop_host(world& w, desktop_pages pages) : world_(w), pages_(std::move(pages)) {}
  void call(std::string_view method, const std::vector<std::string>& args) override;
  bool exit_requested() const override { return exit_requested_; }

 protected:
  world& game_world() { return world_; }

 private:
  void open_page(std::string_view method, const std::string& url);
  void show_notice(const char* text);

  world& world_;
  desktop_pages pages_;
  bool exit_requested_ = false;
};

// Lets rewarded videos be tried on a desktop: a video "is watched" a few seconds of game time
// after it was asked for. Every other call is the desktop host's.
class demo_host : public desktop_host {
 public:
  static constexpr std::string_view receiver = "AndroidObj";
  static constexpr std::string_view watched_message = "AdSuccessCallBack";
  static constexpr double video_seconds = 3.0;

  demo_host(world& w, desktop_pages pages) : desktop_host(w, std::move(pages)) {}
  void call(std::string_view method, const std::vector<std::string>& args) override;

 protected:
  void before_delivery() override;

 private:
  struct playing_video {
    double ends_at;
    std::string event;
  };
  std::vector<playing_video> videos_;
};

}  // namespace af
