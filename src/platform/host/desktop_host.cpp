/*
 * Answers the game's host calls on a desktop. desktop_host logs a call, then picks by method name
 * whether to open a page, raise the exit flag or put a short notice into the scene; desktop_pages
 * reads and checks the addresses it opens. demo_host takes over the video call alone: it stores
 * when the video ends and reports it from before_delivery. That hook runs before deliver_reports
 * takes the queue, so the report reaches the scene in the same frame.
 */
#include "platform/host/desktop_host.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/content_loader.h"
#include "platform/core/log_service.h"
#include "platform/core/scene_object.h"
#include "platform/core/time_service.h"
#include "platform/core/world.h"
#include "platform/host/url_opener.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"

namespace af {

namespace {
constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact
// On the 1280 x 720 reference screen, low in the middle, over the menu's bottom buttons.
constexpr vec4 notice_rect{390, 110, 500, 56};
constexpr vec4 notice_backing{0, 0, 0, 0.85f};
constexpr float notice_font_size = 26;
constexpr vec4 notice_colour{1, 0.85f, 0.3f, 1};

std::string page(const nlohmann::json& j, const char* key, const std::string& origin) {
  // The contains test has to come first: operator[] on a const json is undefined for a key that is
  // not there.
  if (!j.contains(key) || !j[key].is_string())
    throw content_error(origin + ": " + key + ": expected an http or https address");
  std::string url = j[key].get<std::string>();
  if (!is_openable_url(url, ""))
    throw content_error(origin + ": " + key + ": '" + url + "' is not an http or https address");
  return url;
}
}  // namespace

desktop_pages desktop_pages::parse(const std::string& json_text, const std::string& origin) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    // Turned into content_error so that callers meet one exception type for broken JSON, a wrong
    // top-level value and a bad address.
    throw content_error(origin + ": not JSON: " + e.what());
  }
  if (!j.is_object()) throw content_error(origin + ": expected one object of addresses");
  // A braced list is evaluated from left to right, so with several bad addresses the error names
  // the first in this order.
  return {page(j, "privacy", origin), page(j, "support", origin), page(j, "more_games", origin)};
}

desktop_pages desktop_pages::load(const std::filesystem::path& content_dir) {
  const std::filesystem::path path = content_dir / file;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw content_error(path.string() + ": cannot read it");
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), path.string());
}

void desktop_host::call(std::string_view method, const std::vector<std::string>& args) {
  world_.log.info(host_call_text(method, args));
  // Exit only raises a flag, which is read through exit_requested. A method that matches no branch
  // has been logged and does nothing more.
  if (method == exit_method)
    exit_requested_ = true;
  else if (method == privacy_method)
    open_page(method, pages_.privacy);
  else if (method == support_method)
    open_page(method, pages_.support);
  else if (method == more_games_method)
    open_page(method, pages_.more_games);
  else if (method == video_method)
    show_notice(no_video_notice);
}

void desktop_host::open_page(std::string_view method, const std::string& url) {
  // parse refuses an empty address, but a desktop_pages filled in by hand may still hold one.
  if (url.empty()) {
    world_.log.warning("host " + std::string(method) + ": no page set for it");
    return;
  }
  open_link(world_, url, "");
}

// One notice at a time: a second request replaces the first.
void desktop_host::show_notice(const char* text) {
  if (scene_object* old = world_.find(notice_name)) world_.destroy(old);
  scene_object* notice = world_.create_object(notice_name);
  auto* backing = notice->add_component<ui_image>();
  backing->rect = notice_rect;
  backing->colour = notice_backing;
  // The panel lies over the menu's bottom buttons and must not take their clicks.
  backing->clickable = false;
  auto* label = world_.create_object("text", notice)->add_component<ui_label>();
  label->text = text;
  // The centre of the panel: 390 + 500 / 2 = 640 across, half of the 1280 wide screen, and 110 +
  // 56 / 2 = 138 up or down the other axis.
  label->position = vec2(notice_rect.x + notice_rect.z / 2, notice_rect.y + notice_rect.w / 2);
  label->font_size = notice_font_size;
  label->colour = notice_colour;
  world_.destroy(notice, notice_seconds);
}

void demo_host::call(std::string_view method, const std::vector<std::string>& args) {
  // The base class would answer a video call with the notice, so that call is kept from it and
  // logged below instead.
  if (method != video_method) {
    desktop_host::call(method, args);
    return;
  }
  game_world().log.info(host_call_text(method, args));
  // The report carries the event value the video was asked for.
  videos_.push_back({game_world().time.precise_time() + video_seconds,
                     args.empty() ? "" : args.front()});
}

void demo_host::before_delivery() {
  // One value of now serves both passes, so the videos reported are exactly the ones erased. A
  // video asked for at 10.0 ends at 13.0 and still counts as over when the summed clock reads
  // 12.9999999.
  const double now = game_world().time.precise_time() + time_epsilon;
  for (const playing_video& v : videos_)
    if (v.ends_at <= now) report(std::string(receiver), std::string(watched_message), v.event);
  std::erase_if(videos_, [now](const playing_video& v) { return v.ends_at <= now; });
}

}  // namespace af
