#pragma once
// Cross-promotion: asks the advert server for its list once per run, picks an advert by weight
// (never one already shown while others remain), downloads its picture and shows it over the
// menu in the first seconds after the scene starts, no more often than the server allows.
// Tapping the picture opens the advertised game's link; the close control hides it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/generated_texture.h"
#include "services/ad_all.h"

namespace af {

class ui_input;
class ui_image;

class qxuniad : public typed_component<qxuniad> {
 public:
  static constexpr const char* type_name = "qxuniad";
  // No advert chosen; also the first entry of showed_ad_id.
  static constexpr int no_ad = 99;
  static constexpr const char* list_path = "/qxuniad/qxuniad.php";

  // Shared by every instance for the whole run, never stored.
  static std::optional<ad_all> ad_info_cache;
  static std::optional<std::vector<int>> showed_ad_id;
  static float last_show_time;
  static std::vector<std::shared_ptr<const image_data>> tex_cache;
  // The advert server from the command line; wins over the content's ad_server.
  static std::string ad_server_setting;
  // A fresh run, for tests.
  static void forget_run();

  std::string game_id = "p3lynx";
  std::string ad_server;  // scheme and host of the advert server; empty: no adverts
  std::string store_scheme;
  object_ref ad_plane;      // an overlay picture; tapping it opens the link
  object_ref close_button;  // an overlay picture on top of it

  std::string qxuniad_url;
  std::string game_platform;
  ui_input* uicamera = nullptr;
  bool in_show = false;
  float start_time = 0;
  bool showed = false;
  std::shared_ptr<const image_data> ad_tex;
  int cur_ad_id = no_ad;
  std::optional<ad_all> ad_info_cache_watch;
  std::vector<int> showed_ad_id_watch;

  static void describe(describer<qxuniad>& d) {
    d.field("game_id", &qxuniad::game_id)
        .field("ad_server", &qxuniad::ad_server)
        .field("store_scheme", &qxuniad::store_scheme)
        .field("ad_plane", &qxuniad::ad_plane)
        .field("close_button", &qxuniad::close_button)
        .method("check_show_ad", &qxuniad::check_show_ad)
        .method("download_ad", &qxuniad::download_ad)
        .method("download_ad_tex", &qxuniad::download_ad_tex)
        .method("show_ad", &qxuniad::show_ad)
        .method("open_ad", &qxuniad::open_ad)
        .method("close_ad", &qxuniad::close_ad);
  }

  void start() override;
  void update() override;

  void check_show_ad();
  routine download_ad();
  routine download_ad_tex();
  // Sets cur_ad_id from one random value r and, when the weights decide nothing, the random
  // fallback.
  void get_next_show_ad_id();
  // The choice itself: r against the running weights, then draw_index(count) (in [0, count))
  // as the fallback. The list is not empty.
  static int weighted_choice(const ad_all& list, const std::vector<int>& shown, bool first_show,
                             float r, const std::function<int(int)>& draw_index);
  void show_ad();
  void open_ad();
  void close_ad();

 private:
  ui_image* plane_image() const;
  ui_image* close_image() const;
};

}  // namespace af
