/*
 * Fetches the advert list, chooses an advert, downloads its picture and shows it over the menu.
 * Each step starts the next: download_ad leads to the choice and then to download_ad_tex, while
 * check_show_ad polls until a picture is there and the timing allows a show. With a cached list,
 * start goes straight to the choice. The static members carry list, pictures and shown ids from
 * one instance to the next; the two watch members are copies that nothing here reads back. Between
 * show_ad and close_ad the menu's input is off and update handles the taps.
 */
#include "services/qxuniad.h"

#include <algorithm>

#include "platform/core/log_service.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"
#include "platform/host/url_opener.h"
#include "platform/render/runtime_textures.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input.h"
#include "platform/web/web_service.h"
#include "services/advert_list.h"

namespace af {

std::optional<ad_all> qxuniad::ad_info_cache;
std::optional<std::vector<int>> qxuniad::showed_ad_id;
// 0 also means that nothing has been shown yet in this run, which lifts the interval and lets
// only_first adverts take part in the weighing.
float qxuniad::last_show_time = 0;
// Indexed by advert id, so it has to be as long as the cached list.
std::vector<std::shared_ptr<const image_data>> qxuniad::tex_cache;
std::string qxuniad::ad_server_setting;

namespace {
constexpr float first_check_delay = 1;
constexpr float check_interval = 0.5f;
// With checks from second 1 on, every half second, about eleven of them fall into this window.
constexpr float show_window_seconds = 6;
constexpr float interval_without_list = 200;
// Pictures this wide or narrower are not kept; narrower than the show width are fetched again.
constexpr int min_kept_width = 760;
constexpr int min_shown_width = 700;
constexpr int only_first_redraws = 3;
constexpr std::size_t max_list_bytes = std::size_t{1} << 20;
constexpr std::size_t logged_reply_bytes = 400;
constexpr std::size_t logged_error_bytes = 200;
constexpr std::size_t logged_link_bytes = 200;
// Desktop builds ask for the Android adverts: the server lists no desktop platform.
constexpr const char* desktop_platform = "android";

bool contains(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

void qxuniad::forget_run() {
  ad_info_cache.reset();
  showed_ad_id.reset();
  last_show_time = 0;
  tex_cache.clear();
}

void qxuniad::start() {
  invoke_repeating("check_show_ad", first_check_delay, check_interval);
  std::string server = ad_server_setting.empty() ? ad_server : ad_server_setting;
  while (server.ends_with('/')) server.pop_back();
  // list_path brings its own slash, so trailing ones are stripped above. A server that ends up
  // empty gives an empty address, which download_ad takes as no server set.
  qxuniad_url = server.empty() ? std::string() : server + list_path;
  start_time = world().time.time();
  showed = false;
  uicamera = world().system<ui_input>();
  ad_tex.reset();
  game_platform = desktop_platform;
  if (!showed_ad_id) showed_ad_id = std::vector<int>{no_ad};
  showed_ad_id_watch = *showed_ad_id;
  if (!ad_info_cache) {
    start_routine(download_ad());
    return;
  }
  if (!ad_info_cache->ad_info.empty()) {
    ad_info_cache_watch = ad_info_cache;
    get_next_show_ad_id();
    start_routine(download_ad_tex());
  }
}

routine qxuniad::download_ad() {
  if (qxuniad_url.empty()) {
    world().log.info("adverts: no advert server set");
    co_return;
  }
  const std::vector<web_field> form = {{"game_id", game_id}, {"platform", game_platform}};
  // Owned by both this routine and the reading callback, so the list lives until the later of the
  // two is done with it.
  auto read = std::make_shared<advert_list>();
  // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
  web_request request =
      post_form(world(), qxuniad_url, form, max_list_bytes,
                [read](std::string_view text) { return read_advert_list(text, *read); });
  web_reply reply = co_await request;
  if (!reply.error.empty()) {
    world().log.warning("adverts: list request failed: " +
                        text_excerpt(reply.error, logged_error_bytes));
    co_return;
  }
  world().log.info("adverts: " + text_excerpt(reply.text, logged_reply_bytes));
  if (!reply.read_error.empty()) {
    world().log.warning("adverts: list does not parse: " + reply.read_error);
    co_return;
  }
  for (const std::string& refusal : read->refused) world().log.warning("adverts: " + refusal);
  // The cache stays unset for an empty list, so the next instance to start asks the server again.
  if (read->ads.ad_info.empty()) co_return;
  ad_info_cache = std::move(read->ads);
  ad_info_cache_watch = ad_info_cache;
  get_next_show_ad_id();
  // Has to come before download_ad_tex, which gives up when the chosen id has no slot here.
  tex_cache.assign(ad_info_cache->ad_info.size(), nullptr);
  start_routine(download_ad_tex());
}

void qxuniad::get_next_show_ad_id() {
  cur_ad_id = no_ad;
  const float r = world().random.value();
  if (!ad_info_cache) return;
  cur_ad_id = weighted_choice(*ad_info_cache, *showed_ad_id, last_show_time == 0, r,
                              [this](int count) { return world().random.range(0, count); });
}

int qxuniad::weighted_choice(const ad_all& list, const std::vector<int>& shown, bool first_show,
                             float r, const std::function<int(int)>& draw_index) {
  const std::vector<ad_info>& ads = list.ad_info;
  const int count = static_cast<int>(ads.size());
  auto eligible = [&](const ad_info& a) { return first_show || a.only_first == 0; };
  // Weights 1, 1, 2 add up to 4 and give the bounds 0.25, 0.5 and 1. r = 0.3 picks index 1; if
  // that was already shown, the loop runs on and takes index 2. With r = 0.8 and index 2 already
  // shown, nothing is left and the plain draw below decides.
  float sum = 0;
  for (const ad_info& a : ads)
    if (eligible(a)) sum += a.weight;
  float t = 0;
  // The test of sum keeps the division below from dividing by zero; without any eligible weight
  // the draw decides.
  for (int i = 0; sum != 0 && i < count; ++i) {
    if (!eligible(ads[i])) continue;
    t += ads[i].weight;
    if (r <= t / sum && !contains(shown, i)) return i;
  }
  int id = draw_index(count);
  if (first_show) return id;
  // The number of redraws is bounded because a list may hold nothing but only_first adverts; after
  // the last one the advert drawn is taken as it is.
  for (int k = 0; k < only_first_redraws && ads[id].only_first == 1; ++k) id = draw_index(count);
  return id;
}

routine qxuniad::download_ad_tex() {
  if (!ad_info_cache || cur_ad_id < 0 ||
      cur_ad_id >= static_cast<int>(ad_info_cache->ad_info.size()) ||
      cur_ad_id >= static_cast<int>(tex_cache.size()))
    co_return;
  // Copied because cur_ad_id is a member and may change while the download is awaited; the picture
  // belongs in the slot it was requested for.
  const int id = cur_ad_id;
  if (tex_cache[id]) {
    ad_tex = tex_cache[id];
    world().log.info("use cache tex!");
    co_return;
  }
  web_reply reply = co_await get_picture(world(), ad_info_cache->ad_info[id].pic);
  if (!reply.error.empty()) {
    world().log.warning("adverts: picture download failed: " +
                        text_excerpt(reply.error, logged_error_bytes));
    co_return;
  }
  // Nothing is cached on this path, so choosing the advert again later downloads the picture
  // again.
  if (reply.width() <= min_kept_width) {
    world().log.warning("adverts: picture " + std::to_string(reply.width()) +
                        " pixels wide is too narrow");
    co_return;
  }
  ad_tex = std::make_shared<const image_data>(std::move(reply.picture));
  tex_cache[id] = ad_tex;
}

void qxuniad::check_show_ad() {
  const float now = world().time.time();
  const float interval = ad_info_cache ? ad_info_cache->time_space : interval_without_list;
  if (now - start_time > show_window_seconds) return;
  // After a show at 100 with an interval of 30, the next one needs a time beyond 130. This holds
  // across instances, as last_show_time is shared.
  if (last_show_time != 0 && !(now - last_show_time > interval)) return;
  if (showed || !ad_tex || !ad_info_cache) return;
  if (ad_tex->width >= min_shown_width) {
    last_show_time = now;
    show_ad();
  } else {
    start_routine(download_ad_tex());
  }
}

ui_image* qxuniad::plane_image() const {
  return ad_plane ? ad_plane->get_component<ui_image>() : nullptr;
}

ui_image* qxuniad::close_image() const {
  return close_button ? close_button->get_component<ui_image>() : nullptr;
}

void qxuniad::show_ad() {
  // Checked again because show_ad can also be called by name, without check_show_ad before it.
  if (!ad_tex || !ad_info_cache || cur_ad_id < 0 ||
      cur_ad_id >= static_cast<int>(ad_info_cache->ad_info.size()))
    return;
  const std::string texture = "advert/" + std::to_string(cur_ad_id);
  // The image refers to its picture by name, such as "advert/2", so the picture is registered
  // under that name first.
  runtime_textures::put(texture, ad_tex);
  if (ui_image* image = plane_image()) image->texture = texture;
  // Keeps the menu underneath from reacting to taps meant for the advert; close_ad turns it on
  // again.
  if (uicamera) uicamera->enabled = false;
  if (ad_plane) ad_plane->set_active(true);
  in_show = true;
  showed = true;
  if (!contains(*showed_ad_id, cur_ad_id)) showed_ad_id->push_back(cur_ad_id);
  showed_ad_id_watch = *showed_ad_id;
  // A reference into the shared cache, so the raised count is still there for later instances.
  ad_info& shown = ad_info_cache->ad_info[cur_ad_id];
  ++shown.showed_time;
  ad_info_cache_watch = ad_info_cache;
  world().log.info("adverts: showing advert " + std::to_string(cur_ad_id) + " " +
                   text_excerpt(shown.url, logged_link_bytes));
}

// The close control lies on top of the picture, so the topmost picture under the pointer
// decides, as a ray from the camera would.
void qxuniad::update() {
  if (!in_show || !world().input.pointer_released()) return;
  const ui_image* hit = ui_input::topmost_image(world(), world().input.pointer_position());
  // Needed before the comparisons: plane_image and close_image give null for an unset object, and
  // a null hit would match that.
  if (!hit) return;
  if (hit == plane_image())
    open_ad();
  else if (hit == close_image())
    close_ad();
}

void qxuniad::open_ad() {
  if (ad_info_cache && cur_ad_id >= 0 &&
      cur_ad_id < static_cast<int>(ad_info_cache->ad_info.size()))
    open_link(world(), ad_info_cache->ad_info[cur_ad_id].url, store_scheme);
  // Runs even if no link was opened, since otherwise the menu would stay without input.
  close_ad();
}

void qxuniad::close_ad() {
  if (uicamera) uicamera->enabled = true;
  // showed stays true, so check_show_ad shows no second advert until start runs again.
  in_show = false;
  if (ad_plane) ad_plane->set_active(false);
}

}  // namespace af
