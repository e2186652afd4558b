/*
 * Runs the main menu: browsing, buying and upgrading aircraft, choosing a stage and mission, and
 * earning coins through a rating or a video. The progress store holds what lasts (coins, highest
 * owned aircraft, upgrade levels, mission progress), and the refresh methods redraw labels and
 * buttons from it after a change. start() launches the startup routine, which settles the shown
 * aircraft and fills the hangar and stages before the start bar appears. Choices reach the battle
 * scene through `loading`, written just before go_to(). Video rewards come back through callbacks
 * passed by the names that describe() registers.
 */
#include "frontend/mainbar_ui.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/flow/born_enemy.h"
#include "battle/flow/loading.h"
#include "progress/coin_balance.h"
#include "frontend/number_text.h"
#include "progress/store_keys.h"
#include "platform/core/date_time.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_excerpt.h"
#include "platform/core/world.h"
#include "platform/host/url_opener.h"
#include "platform/store/progress_store.h"
#include "platform/ui/ui_label.h"
#include "services/AndroidTool.h"

namespace af {

namespace {
constexpr const char* battle_scene = "test";
constexpr const char* help_scene = "help";
constexpr const char* menu_scene = "mainbar";

// Hangar.
constexpr int browse_presses_per_advert = 3;  // the press after three quiet ones shows it
constexpr float upgrade_price_share = 0.075f;
// A row at the top level has nothing left to sell; a row for a weapon not fitted shows no price.
constexpr const char* maxed_price_text = "MAX";

// Stages and missions.
constexpr int missions_per_stage = loading::missions_per_stage;
// Both boss amounts are per stage, counted from one: stage 0 shows them once, stage 1 twice.
constexpr int first_boss_per_stage = 3000;
constexpr int last_boss_per_stage = 5000;
constexpr int stages_offered_for_unlock = 6;

// Start-up and rewards.
constexpr float first_start_wait = 2.5f;
constexpr float later_start_wait = 1.0f;
// These two numbers are written to the store: pending means a reward is owed, settled means it was
// paid or declined. Changing them would misread existing progress.
constexpr int rating_pending = 1;
constexpr int rating_settled = 2;
constexpr int rating_reward = 2000;
constexpr float rating_wait = 1.0f;
constexpr std::int64_t video_reward_step = 100000;
constexpr std::int64_t video_reward_base = 8888;
constexpr float got_money_notice_seconds = 1.0f;
constexpr std::size_t min_start_time_length = 2;

// An upgrade row: the stat, its factor, how its value is written, its labels and button.
struct upgrade_row {
  // The suffix is part of the store key of the row's level, so renaming one loses sight of the
  // levels already saved. The widgets are pointers to members, which lets one constant table serve
  // the menu object.
  std::string_view suffix;
  float k;
  int decimals;
  ref<ui_label> mainbar_ui::*value;
  ref<ui_label> mainbar_ui::*level;
  ref<ui_label> mainbar_ui::*price;
  object_ref mainbar_ui::*button;
};
using m = mainbar_ui;
// The position in this table is the row's id: it must match row_index below and the id that
// ui_upgrade() receives.
const std::array<upgrade_row, 7> rows = {{
    {"mg", 0.025f, 1, &m::up_mg_uilabel, &m::up_mg_lv_uilabel, &m::up_mg_price_uilabel, &m::up_mg},
    {"sg", 0.025f, 0, &m::up_sg_uilabel, &m::up_sg_lv_uilabel, &m::up_sg_price_uilabel, &m::up_sg},
    {"sn", 0.025f, 0, &m::up_sn_uilabel, &m::up_sn_lv_uilabel, &m::up_sn_price_uilabel, &m::up_sn},
    {"armor", 0.025f, 0, &m::up_armor_uilabel, &m::up_armor_lv_uilabel, &m::up_armor_price_uilabel,
     &m::up_hp},
    {"speed", 0.018f, 1, &m::up_speed_uilabel, &m::up_speed_lv_uilabel, &m::up_speed_price_uilabel,
     &m::up_spd},
    {"energy", 0.015f, 2, &m::up_energy_uilabel, &m::up_energy_lv_uilabel,
     &m::up_energy_price_uilabel, &m::up_eng},
    {"missile", 0.025f, 1, &m::up_missile_uilabel, &m::up_missile_lv_uilabel,
     &m::up_missile_price_uilabel, &m::up_missile},
}};
enum row_index { mg_row, sg_row, sn_row, armor_row, speed_row, energy_row, missile_row };

// Touches the object only when its state differs, so repeated refreshes do not activate it again;
// a missing object is skipped.
void show(const object_ref& o, bool on) {
  if (o && o->active_self() != on) o->set_active(on);
}

void set_text(const ref<ui_label>& label, std::string text) {
  if (label) label->text = std::move(text);
}

// A missing label reads as empty text, so copying from it clears the target label instead of
// failing.
std::string text_of(const ref<ui_label>& label) { return label ? label->text : std::string(); }

// Entry i of a list of objects carrying a label.
void set_entry_text(const std::vector<object_ref>& labels, std::size_t i, std::string text) {
  if (i >= labels.size() || !labels[i]) return;
  if (auto* label = labels[i]->get_component<ui_label>()) label->text = std::move(text);
}

void show_entry(const std::vector<object_ref>& objects, std::size_t i, bool on) {
  if (i < objects.size()) show(objects[i], on);
}

// Growth is linear on the base value, not compounded: base 40 at level 3 with k 0.025 gives 40 *
// 1.075 = 43.
float upgraded(float base, int level, float k) {
  const float factor = static_cast<float>(level) * k + 1.0f;
  return base * factor;
}

// The row's stat on the display aircraft, as its template has it.
float base_value(const plane_sys& p, int row) {
  switch (row) {
    case mg_row:
      return p.machinegun_damage;
    case sg_row:
      return p.shootgun_damage;
    case sn_row:
      return p.sniper_damage;
    // Armour is the one stat kept on another component of the same object; without that component
    // it counts as 0.
    case armor_row: {
      const auto* health = p.object().get_component<plane_info>();
      return health ? static_cast<float>(health->max_hp) : 0.0f;
    }
    case speed_row:
      return p.plane_speed;
    case energy_row:
      return p.plane_enegy_max;
    default:
      return p.missile_damage;
  }
}

int muzzle_count(const plane_sys& p) {
  return p.machinegun_sys ? static_cast<int>(p.machinegun_sys->weapon_fire.size()) : 0;
}

// The upgrade applies to the damage of one shot, and the number of muzzles or missiles is only
// written behind it: 40 damage at level 3 with two muzzles reads as 43.0 * 2.
std::string value_label_text(const plane_sys& p, int row, int level) {
  const upgrade_row& r = rows[static_cast<std::size_t>(row)];
  std::string text = fixed_text(upgraded(base_value(p, row), level, r.k), r.decimals);
  if (row == mg_row) text += " * " + std::to_string(muzzle_count(p));
  if (row == missile_row) text += " * " + std::to_string(p.missile_count);
  return text;
}

// Machine gun, armour, speed and energy rows fall to the default and count as fitted on every
// aircraft.
bool has_weapon_of_row(const plane_sys& p, int row) {
  switch (row) {
    case sg_row:
      return static_cast<bool>(p.shootgun_sys);
    case sn_row:
      return static_cast<bool>(p.sniper_sys);
    case missile_row:
      return static_cast<bool>(p.missile_con);
    default:
      return true;
  }
}

}  // namespace

// Object and component references registered here are also what report_missing_parts() walks, so a
// new one is checked without further code. The names unlocklevelCallBack, GetMoneyCallBack and
// closeText are used again as strings further down; a rename has to change both places.
void mainbar_ui::describe(describer<mainbar_ui>& d) {
  d.field("plane_id", &m::plane_id)
      .field("plane_sys", &m::plane_sys)
      .field("born_enemy", &m::born_enemy)
      .field("plane_name_all", &m::plane_name_all)
      .field("plane_price_all", &m::plane_price_all)
      .field("plane_name_uilabel", &m::plane_name_uilabel)
      .field("plane_price_uilabel", &m::plane_price_uilabel)
      .field("plane_buy", &m::plane_buy)
      .field("plane_lock", &m::plane_lock)
      .field("button_mission", &m::button_mission)
      .field("upgrade_button", &m::upgrade_button)
      .field("upgrade_bar", &m::upgrade_bar)
      .field("machinrgun_uilabel", &m::machinrgun_uilabel)
      .field("shootgun_uilabel", &m::shootgun_uilabel)
      .field("sniper_uilabel", &m::sniper_uilabel)
      .field("missile_uilabel", &m::missile_uilabel)
      .field("armor_uilabel", &m::armor_uilabel)
      .field("speed_uilabel", &m::speed_uilabel)
      .field("energy_uilabel", &m::energy_uilabel)
      .field("shootgun_no", &m::shootgun_no)
      .field("sniper_no", &m::sniper_no)
      .field("missile_no", &m::missile_no)
      .field("up_mg_uilabel", &m::up_mg_uilabel)
      .field("up_mg_lv_uilabel", &m::up_mg_lv_uilabel)
      .field("up_mg_price_uilabel", &m::up_mg_price_uilabel)
      .field("up_sg_uilabel", &m::up_sg_uilabel)
      .field("up_sg_lv_uilabel", &m::up_sg_lv_uilabel)
      .field("up_sg_price_uilabel", &m::up_sg_price_uilabel)
      .field("up_sn_uilabel", &m::up_sn_uilabel)
      .field("up_sn_lv_uilabel", &m::up_sn_lv_uilabel)
      .field("up_sn_price_uilabel", &m::up_sn_price_uilabel)
      .field("up_armor_uilabel", &m::up_armor_uilabel)
      .field("up_armor_lv_uilabel", &m::up_armor_lv_uilabel)
      .field("up_armor_price_uilabel", &m::up_armor_price_uilabel)
      .field("up_speed_uilabel", &m::up_speed_uilabel)
      .field("up_speed_lv_uilabel", &m::up_speed_lv_uilabel)
      .field("up_speed_price_uilabel", &m::up_speed_price_uilabel)
      .field("up_energy_uilabel", &m::up_energy_uilabel)
      .field("up_energy_lv_uilabel", &m::up_energy_lv_uilabel)
      .field("up_energy_price_uilabel", &m::up_energy_price_uilabel)
      .field("up_missile_uilabel", &m::up_missile_uilabel)
      .field("up_missile_lv_uilabel", &m::up_missile_lv_uilabel)
      .field("up_missile_price_uilabel", &m::up_missile_price_uilabel)
      .field("up_mg", &m::up_mg)
      .field("up_sg", &m::up_sg)
      .field("up_sn", &m::up_sn)
      .field("up_hp", &m::up_hp)
      .field("up_spd", &m::up_spd)
      .field("up_eng", &m::up_eng)
      .field("up_missile", &m::up_missile)
      .field("money_uilabel", &m::money_uilabel)
      .field("no_sound", &m::no_sound)
      .field("buy_sound", &m::buy_sound)
      .field("ShopBtn", &m::ShopBtn)
      .field("ShopBar", &m::ShopBar)
      .field("mainbar", &m::mainbar)
      .field("stage_lock", &m::stage_lock)
      .field("stage_complete_uilabel", &m::stage_complete_uilabel)
      .field("mission_bar", &m::mission_bar)
      .field("mission_stage_uilabel", &m::mission_stage_uilabel)
      .field("mission_lock", &m::mission_lock)
      .field("mission_complete", &m::mission_complete)
      .field("boss_coin_uilabel", &m::boss_coin_uilabel)
      .field("select_stage", &m::select_stage)
      .field("UnLockLevelPanel", &m::UnLockLevelPanel)
      .field("startbar", &m::startbar)
      .field("rating_bar", &m::rating_bar)
      .field("MoneyText", &m::MoneyText)
      .field("getmoneydonetext", &m::getmoneydonetext)
      .field("rating_url", &m::rating_url)
      .field("ad_01_url", &m::ad_01_url)
      .field("ad_02_url", &m::ad_02_url)
      .field("ad_04_url", &m::ad_04_url)
      .field("developer_url", &m::developer_url)
      .field("store_scheme", &m::store_scheme)
      .method("startup", &m::startup)
      .method("refresh_plane", &m::refresh_plane)
      .method("refresh_upgrade_bar", &m::refresh_upgrade_bar)
      .method("ui_next", &m::ui_next)
      .method("ui_pre", &m::ui_pre)
      .method("ui_buy", &m::ui_buy)
      .method("ui_upgrade", &m::ui_upgrade)
      .method("ui_openshop", &m::ui_openshop)
      .method("ui_exitshop", &m::ui_exitshop)
      .method("ui_com_iap", &m::ui_com_iap)
      .method("refresh_stage", &m::refresh_stage)
      .method("refresh_mission", &m::refresh_mission)
      .method("ui_select_stage", &m::ui_select_stage)
      .method("ui_select_mission", &m::ui_select_mission)
      .method("ui_go_ace", &m::ui_go_ace)
      .method("ui_go_mission", &m::ui_go_mission)
      .method("ui_unlocklevel", &m::ui_unlocklevel)
      .method("unlocklevelCallBack", &m::unlocklevelCallBack)
      .method("ui_go_rating", &m::ui_go_rating)
      .method("ui_no_rating", &m::ui_no_rating)
      .method("ui_ad_01", &m::ui_ad_01)
      .method("ui_ad_02", &m::ui_ad_02)
      .method("ui_ad_04", &m::ui_ad_04)
      .method("ui_more_game", &m::ui_more_game)
      .method("ui_kefu", &m::ui_kefu)
      .method("ui_ShowYs", &m::ui_ShowYs)
      .method("ui_MoreGame", &m::ui_MoreGame)
      .method("ui_quit", &m::ui_quit)
      .method("ui_language", &m::ui_language)
      .method("ui_help", &m::ui_help)
      .method("ui_getmoney", &m::ui_getmoney)
      .method("GetMoneyCallBack", &m::GetMoneyCallBack)
      .method("closeText", &m::closeText);
}

// The price of going from `level` to the next one, rising by the same step each time: an aircraft
// priced 10000 costs 750 at level 0, 1500 at level 1 and 3000 at level 3.
float mainbar_ui::upgrade_cost(int price, int level) {
  const float share = static_cast<float>(price) * upgrade_price_share;
  return share * static_cast<float>(level + 1);
}

// The reward grows with the videos already watched: 8888, then 108888, then 208888. The product is
// taken in 64 bits and saturated afterwards, so a huge count cannot wrap to a negative reward.
int mainbar_ui::video_reward(int videos) {
  return saturated(std::int64_t{videos} * video_reward_step + video_reward_base);
}

// --- start-up --------------------------------------------------------------------------------

void mainbar_ui::start() {
  report_missing_parts();
  start_routine(startup());
}

// A part the content left out is logged once; each step that needs it skips it.
void mainbar_ui::report_missing_parts() {
  for (const field_info& f : type().description.fields) {
    // Numbers and texts have no missing state to report; only references to objects and components
    // are looked at.
    if (f.kind != field_kind::object && f.kind != field_kind::component_reference) continue;
    void* at = f.address(static_cast<component*>(this));
    bool missing = false;
    // One empty entry makes the whole list count as missing. The cast fits lists of object_ref
    // only, so a registered list of component references would need a branch of its own.
    if (f.is_list) {
      const auto& list = *static_cast<std::vector<object_ref>*>(at);
      missing = list.empty() ||
                std::any_of(list.begin(), list.end(), [](const object_ref& o) { return !o; });
    } else if (f.kind == field_kind::object) {
      missing = !*static_cast<object_ref*>(at);
    } else {
      missing = !static_cast<component_ref_base*>(at)->get_component();
    }
    // The display aircraft's flight component is the spawner's to make.
    if (missing && f.name != "plane_sys")
      world().log.warning("mainbar_ui: the scene has no " + f.name + "; that part stays still");
  }
  struct needed_length {
    const char* list;
    std::size_t have;
    std::size_t need;
  };
  const std::size_t planes = static_cast<std::size_t>(plane_count());
  // These lists are read in parallel by aircraft, stage or mission index. A short one is only
  // warned about, because its readers check the index before use. Without a spawner the aircraft
  // count is 0 and the first two lists pass at any length.
  const needed_length lists[] = {
      {"plane_name_all", plane_name_all.size(), planes},
      {"plane_price_all", plane_price_all.size(), planes},
      {"stage_complete_uilabel", stage_complete_uilabel.size(), stage_lock.size()},
      {"mission_lock", mission_lock.size(), missions_per_stage},
      {"mission_complete", mission_complete.size(), missions_per_stage},
      {"boss_coin_uilabel", boss_coin_uilabel.size(), 2},
      {"UnLockLevelPanel", UnLockLevelPanel.size(), 2},
      {"MoneyText", MoneyText.size(), 2},
  };
  for (const needed_length& l : lists)
    if (l.have < l.need)
      world().log.warning("mainbar_ui: " + std::string(l.list) + " has " + std::to_string(l.have) +
                          " entries, " + std::to_string(l.need) + " are needed");
  for (std::size_t i = 0; i < plane_price_all.size(); ++i)
    if (plane_price_all[i] < 0)
      world().log.warning("mainbar_ui: aircraft " + std::to_string(i) + " has a negative price (" +
                          std::to_string(plane_price_all[i]) + "); it is not for sale");
}

routine mainbar_ui::startup() {
  progress_store& store = *world().store;
  // The aircraft last taken into a scene during this run comes first; otherwise the menu opens on
  // the highest one owned.
  plane_id = loading::plane_id != loading::no_plane ? loading::plane_id
                                                    : store.get_int(store_key::plane_id);
  const int count = plane_count();
  // With 5 aircraft a stored id of 7 becomes 4, and a negative one becomes 0. With no aircraft at
  // all there is no range to clamp to, so the id stays as it is.
  if (count > 0 && (plane_id < 0 || plane_id >= count)) {
    world().log.warning("mainbar_ui: aircraft " + std::to_string(plane_id) +
                        " does not exist, showing the last one");
    plane_id = std::clamp(plane_id, 0, count - 1);
  }
  // Both bars are hidden before the first wait, so neither shows while the rest is being filled
  // in.
  show(mainbar, false);
  show(startbar, false);
  show_money();
  // Needs plane_id settled by the lines above, as it spawns the display aircraft for that id.
  refresh_plane();
  refresh_stage();
  if (store.get_int(store_key::rating) == rating_pending) pay_rating_reward();
  // Written once and then kept: text shorter than two characters counts as not yet set.
  if (store.get_string(store_key::game_start_time).size() < min_start_time_length)
    store.set_string(store_key::game_start_time, date_time_text(world().time.now()));
  world().log.info(text_excerpt(store.get_string(store_key::game_start_time)));
  // The flag outlives this menu object, so the long wait applies to the first completed start-up
  // and later returns to the menu wait 1 second.
  if (loading::gamestart) {
    co_await wait_seconds(later_start_wait);
    world().log.info("3");
    show(startbar, true);
  } else {
    co_await wait_seconds(first_start_wait);
    world().log.info("2");
    show(startbar, true);
    loading::gamestart = true;
  }
}

// --- hangar ----------------------------------------------------------------------------------

int mainbar_ui::plane_count() const {
  return born_enemy ? static_cast<int>(born_enemy->player_all.size()) : 0;
}

// No value means not for sale: the index lies outside the list or the price is negative. Labels
// turn that into 0, while ui_buy() and ui_upgrade() refuse, so an aircraft without a price is
// never handed out free.
std::optional<int> mainbar_ui::price_of(int plane) const {
  if (plane < 0 || static_cast<std::size_t>(plane) >= plane_price_all.size()) return std::nullopt;
  const int price = plane_price_all[static_cast<std::size_t>(plane)];
  if (price < 0) return std::nullopt;
  return price;
}

void mainbar_ui::show_money() {
  set_text(money_uilabel, std::to_string(world().store->get_int(store_key::money)));
}

void mainbar_ui::interstitial() { AndroidTool::single(world()).Ad2Func(); }

void mainbar_ui::refresh_plane() {
  // The order matters: the display aircraft comes first, the upgrade rows are computed from it,
  // and the hangar's summary labels then copy the finished row texts. Copying earlier would show
  // the previous aircraft's values.
  plane_sys = born_enemy ? born_enemy->born_plane(plane_id) : nullptr;
  refresh_upgrade_bar();
  set_text(machinrgun_uilabel, text_of(up_mg_uilabel));
  // The type is written with its namespace because the member of the same name hides it inside the
  // class.
  const af::plane_sys* p = plane_sys.get();
  struct optional_weapon {
    int row;
    ref<ui_label> mainbar_ui::*summary;
    ref<ui_label> mainbar_ui::*row_value;
    object_ref mainbar_ui::*absent;
  };
  // Weapons an aircraft may lack: a fitted one copies its upgrade row's text, an absent one shows
  // 0 and its "absent" object. Without a display aircraft all three count as absent.
  const optional_weapon weapons[] = {
      {sg_row, &m::shootgun_uilabel, &m::up_sg_uilabel, &m::shootgun_no},
      {sn_row, &m::sniper_uilabel, &m::up_sn_uilabel, &m::sniper_no},
      {missile_row, &m::missile_uilabel, &m::up_missile_uilabel, &m::missile_no},
  };
  for (const optional_weapon& w : weapons) {
    const bool fitted = p && has_weapon_of_row(*p, w.row);
    set_text(this->*w.summary, fitted ? text_of(this->*w.row_value) : "0");
    show(this->*w.absent, !fitted);
  }
  // A name missing from the scene (logged at start) shows as the aircraft's number.
  const bool named = plane_id >= 0 && static_cast<std::size_t>(plane_id) < plane_name_all.size();
  set_text(plane_name_uilabel, named ? plane_name_all[static_cast<std::size_t>(plane_id)]
                                     : "#" + std::to_string(plane_id + 1));
  set_text(armor_uilabel, text_of(up_armor_uilabel));
  set_text(speed_uilabel, text_of(up_speed_uilabel));
  set_text(energy_uilabel, text_of(up_energy_uilabel));

  // The store keeps one number, the highest aircraft owned, and all lower ones count as owned too.
  // With 2 stored, aircraft 0 to 2 can fly and be upgraded, 3 can be bought and 4 onwards is
  // locked.
  const int owned = world().store->get_int(store_key::plane_id);
  if (plane_id > owned) {
    const bool next = plane_id == owned + 1;
    show(plane_buy, next);
    show(plane_lock, !next);
    if (next) set_text(plane_price_uilabel, std::to_string(price_of(plane_id).value_or(0)));
    show(button_mission, false);
    show(upgrade_button, false);
    // Closed here for an aircraft not owned, but left alone in the other branch, so the refresh
    // after an upgrade does not close the bar the player is using.
    show(upgrade_bar, false);
  } else {
    show(plane_buy, false);
    show(plane_lock, false);
    show(button_mission, true);
    show(upgrade_button, true);
  }
}

// Called from refresh_plane() and relies on plane_sys and plane_id already belonging together.
// Without a display aircraft the value labels keep their text, prices are blank and the buttons
// are hidden.
void mainbar_ui::refresh_upgrade_bar() {
  const progress_store& store = *world().store;
  const af::plane_sys* p = plane_sys.get();
  const int price = price_of(plane_id).value_or(0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const upgrade_row& r = rows[i];
    const int row = static_cast<int>(i);
    // Levels are stored per aircraft and per row, so an upgrade does not carry over to the next
    // aircraft.
    const int level = store.get_int(upgrade_key(plane_id, r.suffix));
    if (p) set_text(this->*r.value, value_label_text(*p, row, level));
    set_text(this->*r.level, "LV." + std::to_string(level));
    const bool fitted = p && has_weapon_of_row(*p, row);
    const bool maxed = level >= max_upgrade_level;
    // A weapon not fitted is tested first, so its row stays blank even when its stored level is at
    // the top.
    set_text(this->*r.price, !fitted ? ""
                             : maxed ? maxed_price_text
                                     : fixed_text(upgrade_cost(price, level), 0));
    show(this->*r.button, fitted && !maxed);
  }
}

void mainbar_ui::ui_next() {
  // ui_next() and ui_pre() share this counter, and a press at either end of the list counts as
  // well although the aircraft stays the same.
  if (choosePlane >= browse_presses_per_advert) {
    interstitial();
    choosePlane = 0;
  } else {
    ++choosePlane;
  }
  // Browsing stops at the last aircraft instead of wrapping; refresh_plane() runs either way.
  if (plane_id + 1 < plane_count()) ++plane_id;
  refresh_plane();
}

void mainbar_ui::ui_pre() {
  if (choosePlane >= browse_presses_per_advert) {
    interstitial();
    choosePlane = 0;
  } else {
    ++choosePlane;
  }
  if (plane_id > 0) --plane_id;
  refresh_plane();
}

void mainbar_ui::ui_buy() {
  progress_store& store = *world().store;
  const int owned = store.get_int(store_key::plane_id);
  const std::optional<int> price = price_of(plane_id);
  // Only the next aircraft is for sale; the button shows for no other.
  if (plane_id != owned + 1 || plane_id >= plane_count() || !price) {
    world().log.warning("mainbar_ui: aircraft " + std::to_string(plane_id) +
                        " is not for sale (owned up to " + std::to_string(owned) +
                        (price ? ")" : ", no price in the scene)"));
    return;
  }
  // Takes the price and stores plane_id as the new highest aircraft owned. The check above makes
  // that exactly one more than before, so ownership never skips an aircraft. A refused purchase
  // leads to the shop.
  if (!buy_with_money(store, *price, store_key::plane_id, plane_id)) {
    world().audio.play_clip_at_point(no_sound, vec3(0));
    world().log.info("notenough");
    ui_openshop();
    return;
  }
  show_money();
  world().audio.play_clip_at_point(buy_sound, vec3(0));
  // The same aircraft now counts as owned, so this swaps the buy button for the mission and
  // upgrade buttons.
  refresh_plane();
}

void mainbar_ui::ui_upgrade(int id) {
  progress_store& store = *world().store;
  // The id indexes the rows table, so it is checked before the suffix is read from it.
  if (id < 0 || static_cast<std::size_t>(id) >= rows.size()) {
    world().log.warning("mainbar_ui: no upgrade row " + std::to_string(id));
    return;
  }
  const std::optional<int> price = price_of(plane_id);
  const std::string key = upgrade_key(plane_id, rows[static_cast<std::size_t>(id)].suffix);
  const int level = store.get_int(key);
  // Checked again here although the buttons are hidden in these cases, since the method can also
  // be called by its registered name.
  if (!price || plane_id > store.get_int(store_key::plane_id) || level >= max_upgrade_level) {
    world().log.warning("mainbar_ui: " + key + " cannot be raised (level " + std::to_string(level) +
                        (price ? ")" : ", no price in the scene)"));
    return;
  }
  // The charge is in whole coins and the fraction is dropped: a price of 1010 at level 0 gives
  // 75.75 and costs 75.
  const int cost = truncate_to_int(upgrade_cost(*price, level));
  if (!buy_with_money(store, cost, key, level + 1)) {
    world().log.info("notenough");
    ui_openshop();
    return;
  }
  // Refreshes the whole hangar rather than the upgrade rows alone, because the summary labels copy
  // the row texts.
  refresh_plane();
  show_money();
}

// Also the way out of a purchase the player cannot afford. It hides the main bar, which
// ui_exitshop() brings back.
void mainbar_ui::ui_openshop() {
  interstitial();
  show(ShopBtn, true);
  show(ShopBar, true);
  show(mainbar, false);
}

void mainbar_ui::ui_exitshop() {
  show(ShopBtn, false);
  show(ShopBar, false);
  show(mainbar, true);
}

void mainbar_ui::ui_com_iap(int coins) {
  // credit_money() expects 0 or more; a negative amount would take coins away.
  if (coins < 0) {
    world().log.warning("mainbar_ui: refused a credit of " + std::to_string(coins) + " coins");
    return;
  }
  credit_money(*world().store, coins);
  show_money();
}

// --- stages and missions ---------------------------------------------------------------------

void mainbar_ui::refresh_stage() {
  if (stage_lock.empty()) return;
  const progress_store& store = *world().store;
  for (std::size_t k = 0; k < stage_lock.size(); ++k) {
    // Progress counts missions in one run across all stages, so it is also the index of the next
    // mission to fly. It is widened to 64 bits so that the products and differences below cannot
    // overflow.
    const std::int64_t progress = store.get_int(store_key::mission);
    const std::int64_t first = missions_per_stage * static_cast<std::int64_t>(k);
    // A stage opens once all missions before it are done. With 12 per stage and a progress of 15,
    // stage 0 reads 12 / 12, stage 1 reads 3 / 12 and stage 2 is locked at 0 / 12.
    show(stage_lock[k], progress < first);
    const std::int64_t won = std::clamp<std::int64_t>(progress - first, 0, missions_per_stage);
    // The 12 in the text is a literal and does not follow missions_per_stage.
    set_entry_text(stage_complete_uilabel, k, std::to_string(won) + " / 12");
  }
}

void mainbar_ui::refresh_mission(int id) {
  set_text(mission_stage_uilabel, "STAGE - " + std::to_string(std::int64_t{id} + 1));
  const std::int64_t progress = world().store->get_int(store_key::mission);
  for (int i = 0; i < missions_per_stage; ++i) {
    // The mission's index across all stages. Where it equals the progress, neither the lock nor
    // the completion mark shows: that is the mission to fly next.
    const std::int64_t g = std::int64_t{missions_per_stage} * id + i;
    const auto at = static_cast<std::size_t>(i);
    show_entry(mission_lock, at, g > progress);
    show_entry(mission_complete, at, g < progress);
  }
  const std::int64_t stage = id;
  // Stage 2 shows +9000 and +15000: three times each base amount.
  set_entry_text(boss_coin_uilabel, 0,
                 "+" + std::to_string(first_boss_per_stage * stage + first_boss_per_stage));
  set_entry_text(boss_coin_uilabel, 1,
                 "+" + std::to_string(last_boss_per_stage * stage + last_boss_per_stage));
}

void mainbar_ui::ui_select_stage(int id) {
  interstitial();
  if (id < 0) return;
  // A stage still locked leaves the mission bar and the current choice untouched; with 12 missions
  // per stage, stage 2 needs a progress of 24.
  if (world().store->get_int(store_key::mission) < std::int64_t{missions_per_stage} * id) return;
  show(mission_bar, true);
  // Kept because ui_select_mission() receives only the place within the stage and adds this
  // stage's offset.
  select_stage = id;
  refresh_mission(id);
}

void mainbar_ui::ui_select_mission(int id) {
  interstitial();
  world().log.info("select mission- " + std::to_string(id));
  if (id < 0 || id >= missions_per_stage) return;
  const std::int64_t progress = world().store->get_int(store_key::mission);
  // Negative for a mission beyond the next one. With a progress of 15 in stage 1 of 12 missions,
  // id 3 gives 0 and may be flown, id 4 gives -1 and is refused.
  if (progress - id - std::int64_t{missions_per_stage} * select_stage < 0) return;
  // All of these are set before go_to(), so the battle scene finds a complete choice. The boss
  // type depends on the place within the stage, not on the overall mission number.
  loading::acefight = false;
  loading::plane_id = plane_id;
  loading::select_mission = id + missions_per_stage * select_stage;
  loading::select_stage = select_stage;
  loading::bosstype = loading::boss_type_of(id);
  loading::go_to(world(), battle_scene);
}

void mainbar_ui::ui_go_ace() {
  // Passes on only the aircraft and the ace flag; the mission fields in `loading` keep their last
  // values.
  loading::plane_id = plane_id;
  loading::acefight = true;
  loading::go_to(world(), battle_scene);
}

void mainbar_ui::ui_go_mission() {
  // Clears the ace flag, which an earlier ace fight may have left set, and leaves the selected
  // mission in `loading` as it is.
  loading::acefight = false;
  loading::plane_id = plane_id;
  loading::go_to(world(), battle_scene);
}

void mainbar_ui::ui_unlocklevel() {
  const int progress = world().store->get_int(store_key::mission);
  world().log.info(std::to_string(progress));
  // The video is offered while progress is below six stages' worth of missions, 72 at 12 per
  // stage. Nothing is unlocked here; that happens in unlocklevelCallBack(). From there on the
  // press only hides the panels.
  if (progress < missions_per_stage * stages_offered_for_unlock) {
    AndroidTool::single(world()).CallAdEvent(AndroidToolEnum::VideoClick,
                                             AdCallBack::to(*this, "unlocklevelCallBack"));
    return;
  }
  for (const object_ref& o : UnLockLevelPanel) show(o, false);
}

void mainbar_ui::unlocklevelCallBack() {
  progress_store& store = *world().store;
  // Moves progress on by the length of one stage rather than to a stage boundary: at 12 per stage,
  // 15 becomes 27, so stage 1 is complete and stage 2 opens with three missions marked done.
  store.set_int(store_key::mission,
                saturating_add(store.get_int(store_key::mission), missions_per_stage));
  // Reloading the menu rebuilds the stage and mission displays from the new progress, so no
  // refresh is called here.
  world().load_scene(menu_scene);
}

// --- rating, links, host pages ---------------------------------------------------------------

routine mainbar_ui::ui_go_rating() {
  progress_store& store = *world().store;
  show(rating_bar, false);
  open_store_page(rating_url);
  // A rating already rewarded is not rewarded again.
  if (store.get_int(store_key::rating) == rating_settled) co_return;
  store.set_int(store_key::rating, rating_pending);
  co_await wait_seconds(rating_wait);
  // The state is looked at again after the wait. Two presses within that second start two waits,
  // but the first to finish settles the rating and the second pays nothing.
  pay_rating_reward();
}

// Once: the pending state is what pays, and paying settles it in the same transaction. A
// game closed during the rating wait pays at the next start-up.
void mainbar_ui::pay_rating_reward() {
  progress_store& store = *world().store;
  if (store.get_int(store_key::rating) != rating_pending) return;
  progress_store::transaction reward(store);
  credit_money(store, rating_reward);
  store.set_int(store_key::rating, rating_settled);
  reward.commit();
  show_money();
}

void mainbar_ui::ui_no_rating() {
  // Declining uses the same state as paid, so a later visit to the rating page through
  // ui_go_rating() earns nothing.
  world().store->set_int(store_key::rating, rating_settled);
  show(rating_bar, false);
}

void mainbar_ui::open_store_page(const std::string& url) {
  // The addresses come from the scene, so an empty one is reported and no link is opened.
  if (url.empty()) {
    world().log.warning("mainbar_ui: no store page address in the scene");
    return;
  }
  open_link(world(), url, store_scheme);
}

void mainbar_ui::ui_ad_01() { open_store_page(ad_01_url); }
void mainbar_ui::ui_ad_02() { open_store_page(ad_02_url); }
void mainbar_ui::ui_ad_04() { open_store_page(ad_04_url); }
void mainbar_ui::ui_more_game() { open_store_page(developer_url); }
void mainbar_ui::ui_kefu() { AndroidTool::single(world()).KeFu(); }
void mainbar_ui::ui_ShowYs() { AndroidTool::single(world()).ShowYs(); }
void mainbar_ui::ui_MoreGame() { AndroidTool::single(world()).MoreGame(); }
void mainbar_ui::ui_quit() { AndroidTool::single(world()).ExitCallBack(); }

void mainbar_ui::ui_language() {
  text_table& texts = world().texts;
  // Only the current language is switched: TranslateText and TranslateTextA look at it on each
  // update and change their labels themselves. The choice is stored by name.
  texts.current = texts.english() ? language::zh : language::en;
  world().store->set_string(store_key::language, name_of(texts.current));
}

void mainbar_ui::ui_help() {
  interstitial();
  loading::go_to(world(), help_scene);
}

// --- video coins -----------------------------------------------------------------------------

void mainbar_ui::ui_getmoney() {
  const int videos = world().store->get_int(store_key::video_money);
  world().log.info("获取金币");
  // Fixes the amount when the button is pressed, and GetMoneyCallBack() credits this member. After
  // two videos the offer is 208888 in entry 1, with the following reward, 308888, in entry 0.
  VideoMoney = video_reward(videos);
  set_entry_text(MoneyText, 1, std::to_string(VideoMoney));
  set_entry_text(MoneyText, 0, std::to_string(video_reward(saturating_add(videos, 1))));
  AndroidTool::single(world()).CallAdEvent(AndroidToolEnum::VideoClick,
                                           AdCallBack::to(*this, "GetMoneyCallBack"));
}

void mainbar_ui::GetMoneyCallBack() {
  progress_store& store = *world().store;
  const int videos = store.get_int(store_key::video_money);
  {
    // The video count and the coins are committed together, so a reward cannot be kept without
    // raising the count that sets the next one.
    progress_store::transaction reward(store);
    store.set_int(store_key::video_money, saturating_add(videos, 1));
    credit_money(store, VideoMoney);
    reward.commit();
  }
  show(getmoneydonetext, true);
  show_money();
  // Hides the notice again after one second; the method is found by its registered name.
  invoke("closeText", got_money_notice_seconds);
  // Must follow the credit above, which still needs the old amount. From here on the member holds
  // the reward for the next video.
  VideoMoney = video_reward(saturating_add(videos, 1));
  set_entry_text(MoneyText, 0, std::to_string(VideoMoney));
}

void mainbar_ui::closeText() { show(getmoneydonetext, false); }

}  // namespace af
