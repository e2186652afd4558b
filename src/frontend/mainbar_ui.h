#pragma once
// The main menu: the hangar (browse, buy and upgrade aircraft), the stage and mission screens,
// the start-up of the menu scene, the rating prompt, the store links, the host's pages and the
// coins paid for a watched video. Coins arrive from other controllers by the message
// "ui_com_iap" on this object.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace af {

class born_enemy;
class plane_sys;
class ui_label;

class mainbar_ui : public typed_component<mainbar_ui> {
 public:
  static constexpr const char* type_name = "mainbar_ui";

  // Hangar.
  int plane_id = 0;
  ref<af::plane_sys> plane_sys;
  ref<af::born_enemy> born_enemy;
  std::vector<std::string> plane_name_all;
  std::vector<int> plane_price_all;
  ref<ui_label> plane_name_uilabel;
  ref<ui_label> plane_price_uilabel;
  object_ref plane_buy;
  object_ref plane_lock;
  object_ref button_mission;
  object_ref upgrade_button;
  object_ref upgrade_bar;
  ref<ui_label> machinrgun_uilabel;
  ref<ui_label> shootgun_uilabel;
  ref<ui_label> sniper_uilabel;
  ref<ui_label> missile_uilabel;
  ref<ui_label> armor_uilabel;
  ref<ui_label> speed_uilabel;
  ref<ui_label> energy_uilabel;
  object_ref shootgun_no;
  object_ref sniper_no;
  object_ref missile_no;
  ref<ui_label> up_mg_uilabel, up_mg_lv_uilabel, up_mg_price_uilabel;
  ref<ui_label> up_sg_uilabel, up_sg_lv_uilabel, up_sg_price_uilabel;
  ref<ui_label> up_sn_uilabel, up_sn_lv_uilabel, up_sn_price_uilabel;
  ref<ui_label> up_armor_uilabel, up_armor_lv_uilabel, up_armor_price_uilabel;
  ref<ui_label> up_speed_uilabel, up_speed_lv_uilabel, up_speed_price_uilabel;
  ref<ui_label> up_energy_uilabel, up_energy_lv_uilabel, up_energy_price_uilabel;
  ref<ui_label> up_missile_uilabel, up_missile_lv_uilabel, up_missile_price_uilabel;
  object_ref up_mg, up_sg, up_sn, up_hp, up_spd, up_eng, up_missile;
  ref<ui_label> money_uilabel;
  std::string no_sound;
  std::string buy_sound;
  object_ref ShopBtn;
  object_ref ShopBar;
  object_ref mainbar;

  // Stage and mission screens; the label lists hold objects carrying a ui_label.
  std::vector<object_ref> stage_lock;
  std::vector<object_ref> stage_complete_uilabel;
  object_ref mission_bar;
  ref<ui_label> mission_stage_uilabel;
  std::vector<object_ref> mission_lock;
  std::vector<object_ref> mission_complete;
  std::vector<object_ref> boss_coin_uilabel;
  int select_stage = 0;
  std::vector<object_ref> UnLockLevelPanel;

  // Start-up, rating, video coins.
  object_ref startbar;
  object_ref rating_bar;
  std::vector<object_ref> MoneyText;
  object_ref getmoneydonetext;

  // Store pages (settings): this game's, three sibling games', the publisher's; and the one
  // app-store scheme that links may use besides http and https.
  std::string rating_url;
  std::string ad_01_url;
  std::string ad_02_url;
  std::string ad_04_url;
  std::string developer_url;
  std::string store_scheme;

  static void describe(describer<mainbar_ui>& d);
  void start() override;

  routine startup();

  // Hangar.
  void refresh_plane();
  void refresh_upgrade_bar();
  void ui_next();
  void ui_pre();
  void ui_buy();
  void ui_upgrade(int id);
  void ui_openshop();
  void ui_exitshop();
  void ui_com_iap(int coins);

  // Stages and missions.
  void refresh_stage();
  void refresh_mission(int id);
  void ui_select_stage(int id);
  void ui_select_mission(int id);
  void ui_go_ace();
  void ui_go_mission();
  void ui_unlocklevel();
  void unlocklevelCallBack();

  // The rest of the menu.
  routine ui_go_rating();
  void ui_no_rating();
  void ui_ad_01();
  void ui_ad_02();
  void ui_ad_04();
  void ui_more_game();
  void ui_kefu();
  void ui_ShowYs();
  void ui_MoreGame();
  void ui_quit();
  // Chinese to English and back; the next start in a window keeps it.
  void ui_language();
  void ui_help();
  void ui_getmoney();
  void GetMoneyCallBack();
  void closeText();

  // The cost of the next level at `level` for a plane priced `price`, before truncation.
  static float upgrade_cost(int price, int level);
  // Coins paid for the video after `videos` paid ones.
  static int video_reward(int videos);

 private:
  int plane_count() const;
  std::optional<int> price_of(int plane) const;
  void show_money();
  void interstitial();
  void open_store_page(const std::string& url);
  void pay_rating_reward();
  void report_missing_parts();

  int choosePlane = 0;
  int VideoMoney = 0;
};

}  // namespace af
