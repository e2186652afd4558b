// The main menu on the real mainbar scene: hangar prices and purchases, browsing adverts, the
// stage and mission screens, the unlock video, video coins, the rating reward, and content or
// stored values that are broken.
#include "frontend/mainbar_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "frontend/number_text.h"
#include "frontend/videoCon.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/core/content_loader.h"
#include "platform/input/input_script.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/ui_click_sound.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_label.h"
#include "services/AndroidTool.h"
#include "log_check.h"
#include "test_world.h"

namespace af {
namespace {

// Drives the menu of the real mainbar scene in a test world and reads the results back from
// labels, panel states, the progress store and the captured log. A test usually writes stored
// values first, since the menu reads them as it starts, then calls open_menu() and presses buttons
// by calling the ui_ handlers directly. Frames and steps of seconds let translations and waits run
// on, and video_watched() plays the host's answer to a video request. Launch parameters and the
// host bridge are static, so the fixture resets them to keep one test's choices out of the next.
constexpr const char* interstitial_line = "插屏广告";

// Counts lines equal to the given text as a whole, unlike log.contains. Callers subtract a count
// taken after opening the menu, so that adverts logged earlier don't matter.
long count_lines(const test_world& t, const std::string& line) {
  return std::count(t.w.log.captured.begin(), t.w.log.captured.end(), line);
}

std::string text(const ref<ui_label>& l) { return l ? l->text : "<none>"; }
std::string text(const object_ref& o) {
  auto* l = o ? o->get_component<ui_label>() : nullptr;
  return l ? l->text : "<none>";
}
// Set to show: the panel around it may itself be closed.
bool shown(const object_ref& o) { return o && o->active_self(); }

// The stored integer as written, before the store's ranges apply to reads.
int raw_int(const progress_store& s, const std::string& key) {
  // Walks the stored entries instead of calling get_int, which would return a value already
  // brought into range. An absent key gives 0, the same as a stored 0.
  for (const auto& e : s.list())
    if (e.key == key) return e.int_value;
  return 0;
}

struct menu_test : ::testing::Test {
  void SetUp() override {
    // Static launch parameters outlive a test world. Without the reset, an aircraft chosen or a
    // start-up finished in one test would change what the next menu shows and how long it waits.
    loading::reset_launch_parameters();
    AndroidTool::_single = {};
  }
  void TearDown() override { loading::reset_launch_parameters(); }

  // The menu scene after its first frame (the start-up has run up to its wait).
  mainbar_ui& open_menu() {
    // A second call loads the scene anew, so tests that reopen the menu go on with the newly
    // returned reference and not with the earlier one.
    t.w.load_scene_now("mainbar");
    t.frames(1);
    menu = t.w.find_component<mainbar_ui>();
    return *menu;
  }
  // The host reports the rewarded video watched.
  void video_watched() { AndroidTool::single(t.w).AdSuccessCallBack("1"); }
  int money() const { return t.store->get_int(store_key::money); }

  test_world t;
  mainbar_ui* menu = nullptr;
};

// --- hangar ----------------------------------------------------------------------------------

TEST(upgrade_cost, is_price_times_0_075_times_the_next_level_in_single_precision) {
  // The factor is level + 1: 3500 x 0.075 x 1 = 262.5 for the first level, and 3500 x 0.075 x 8 =
  // 2100 for the eighth.
  EXPECT_FLOAT_EQ(mainbar_ui::upgrade_cost(3500, 0), 262.5f);
  EXPECT_FLOAT_EQ(mainbar_ui::upgrade_cost(3500, 7), 2100.0f);
  EXPECT_FLOAT_EQ(mainbar_ui::upgrade_cost(0, 5), 0.0f);
}

TEST_F(menu_test, a_half_coin_cost_is_shown_rounded_up_and_charged_rounded_down) {
  // The stored counter makes aircraft 1 owned, and the launch parameter makes it the one on
  // display. The upgrade is then booked under lv1mg.
  t.store->set_int(store_key::plane_id, 1);
  loading::plane_id = 1;  // price 3500 in the scene
  mainbar_ui& m = open_menu();
  EXPECT_EQ(text(m.up_mg_price_uilabel), "263");
  EXPECT_EQ(text(m.up_mg_lv_uilabel), "LV.0");

  // The cost is 262.5. The label rounds it to 263 while the charge drops the fraction, so 262
  // coins are enough and 261 are not.
  t.store->set_int(store_key::money, 261);
  m.ui_upgrade(0);
  EXPECT_EQ(money(), 261) << "one coin short";
  EXPECT_TRUE(shown(m.ShopBar));
  EXPECT_FALSE(shown(m.mainbar));

  t.store->set_int(store_key::money, 262);
  m.ui_upgrade(0);
  EXPECT_EQ(money(), 0) << "a balance equal to the cost is enough";
  EXPECT_EQ(t.store->get_int("lv1mg"), 1);
  EXPECT_EQ(text(m.up_mg_lv_uilabel), "LV.1");
  // The row is redrawn at once with the price of the second level: 3500 x 0.075 x 2 = 525.
  EXPECT_EQ(text(m.up_mg_price_uilabel), "525");
  EXPECT_EQ(text(m.money_uilabel), "0");
}

TEST_F(menu_test, rows_show_upgraded_values_and_hide_buttons_at_level_8_or_without_the_weapon) {
  // Level 8 is the highest. The other rows keep level 0 apart from energy, so one menu shows a
  // full row, a partly upgraded one and one for a weapon not fitted.
  t.store->set_int("lv0mg", 8);
  t.store->set_int("lv0energy", 2);
  mainbar_ui& m = open_menu();  // aircraft 0: gun 4, energy 5, a shotgun, no sniper cannon
  EXPECT_EQ(text(m.up_mg_lv_uilabel), "LV.8");
  EXPECT_FALSE(shown(m.up_mg)) << "no ninth level on sale";
  EXPECT_EQ(text(m.up_mg_price_uilabel), "MAX");
  EXPECT_EQ(text(m.up_sn_price_uilabel), "") << "no price for a weapon not fitted";
  EXPECT_EQ(text(m.up_energy_price_uilabel), "450") << "2000 x 0.075 x 3";
  // The gun label goes on after the star, so just its first six characters are compared. At level
  // 8 the factor is 1 + 8 x 0.025 = 1.2.
  EXPECT_EQ(text(m.up_mg_uilabel).substr(0, 6), "4.8 * ");  // 4 x 1.2
  EXPECT_EQ(text(m.up_energy_uilabel), "5.15");             // 5 x 1.03
  EXPECT_EQ(text(m.machinrgun_uilabel), text(m.up_mg_uilabel));
  EXPECT_FALSE(shown(m.up_sn));
  EXPECT_EQ(text(m.sniper_uilabel), "0");
  EXPECT_TRUE(shown(m.sniper_no));
  EXPECT_TRUE(shown(m.up_sg));
  EXPECT_FALSE(shown(m.shootgun_no));
}

// Each row's value is the display aircraft's own stat times (1 + level x k), at level 8.
struct row_factor_case {
  const char* name;
  const char* suffix;
  // Growth per level as a share of the base value. Together with decimals it must match the menu's
  // own row, or the expected text differs.
  float k;
  int decimals;
  // Reads the stat from the aircraft on display, so the cases hold no copy of the scene's numbers
  // and stay right when an aircraft's values are changed.
  float (*base)(const plane_sys&);
  ref<ui_label> mainbar_ui::*value;
  // The test library would otherwise print the struct as raw bytes in its messages.
  friend void PrintTo(const row_factor_case& c, std::ostream* os) { *os << c.name; }
};

class menu_row_factor : public menu_test, public ::testing::WithParamInterface<row_factor_case> {};

TEST_P(menu_row_factor, the_value_grows_by_its_factor_per_level) {
  const row_factor_case& c = GetParam();
  t.store->set_int(std::string("lv0") + c.suffix, 8);
  mainbar_ui& m = open_menu();
  ASSERT_TRUE(m.plane_sys);
  // At level 8 a factor of 0.025 gives 1.2, 0.018 gives 1.144 and 0.015 gives 1.12. The base comes
  // from the scene's aircraft and not from the label, so label and expectation are worked out
  // separately.
  const float expected = c.base(*m.plane_sys.get()) * (8 * c.k + 1);
  // The label is cut to the length of the expected number, because some rows have more text behind
  // it.
  EXPECT_EQ(text(m.*c.value).substr(0, fixed_text(expected, c.decimals).size()),
            fixed_text(expected, c.decimals));
}

// The lambdas capture nothing and so convert to the plain function pointers that base needs. The
// name field becomes the end of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    rows, menu_row_factor,
    ::testing::Values(
        row_factor_case{"gun", "mg", 0.025f, 1,
                        [](const plane_sys& p) { return p.machinegun_damage; },
                        &mainbar_ui::up_mg_uilabel},
        row_factor_case{"shotgun", "sg", 0.025f, 0,
                        [](const plane_sys& p) { return p.shootgun_damage; },
                        &mainbar_ui::up_sg_uilabel},
        row_factor_case{"speed", "speed", 0.018f, 1,
                        [](const plane_sys& p) { return p.plane_speed; },
                        &mainbar_ui::up_speed_uilabel},
        row_factor_case{"energy", "energy", 0.015f, 2,
                        [](const plane_sys& p) { return p.plane_enegy_max; },
                        &mainbar_ui::up_energy_uilabel},
        row_factor_case{"missile", "missile", 0.025f, 1,
                        [](const plane_sys& p) { return p.missile_damage; },
                        &mainbar_ui::up_missile_uilabel}),
    [](const auto& info) { return std::string(info.param.name); });

// The handler refuses a ninth level itself, even called with the coins for it and no button.
TEST_F(menu_test, the_upgrade_handler_sells_no_ninth_level) {
  t.store->set_int("lv0speed", 8);
  // With a million coins, the refusal can't come from a low balance. The closed shop afterwards
  // confirms that the level limit was checked before the coins.
  t.store->set_int(store_key::money, 1000000);
  mainbar_ui& m = open_menu();
  // The argument is the row's index: 0 is the gun, 3 armour and 4 speed in these tests.
  m.ui_upgrade(4);
  EXPECT_EQ(t.store->get_int("lv0speed"), 8);
  EXPECT_EQ(money(), 1000000);
  EXPECT_FALSE(shown(m.ShopBar));
}

// The starter aircraft is owned from the start, and its price is still the base of its
// upgrades.
TEST_F(menu_test, the_starter_aircraft_is_owned_and_its_upgrades_cost_coins) {
  mainbar_ui& m = open_menu();
  ASSERT_EQ(m.plane_id, 0);
  EXPECT_TRUE(shown(m.upgrade_button));
  EXPECT_FALSE(shown(m.plane_buy));
  // At a price of 2000 this is 2000 x 0.075 = 150. It is a whole number, so label and charge agree
  // here, unlike the 262.5 of aircraft 1.
  const int cost = static_cast<int>(mainbar_ui::upgrade_cost(m.plane_price_all.at(0), 0));
  // Stops the test if the starter has no price, because a cost of 0 would let the upgrade go
  // through without coins.
  ASSERT_GT(cost, 0);
  EXPECT_EQ(text(m.up_armor_price_uilabel), std::to_string(cost));
  m.ui_upgrade(3);
  EXPECT_EQ(t.store->get_int("lv0armor"), 0) << "no coins, no level";
  t.store->set_int(store_key::money, cost);
  m.ui_upgrade(3);
  EXPECT_EQ(t.store->get_int("lv0armor"), 1);
  EXPECT_EQ(money(), 0);
}

// Which aircraft the menu shows at start-up: the one last flown, even the starter; the highest
// owned one only when nothing was chosen in this run.
struct shown_plane_case {
  const char* name;
  int chosen;  // the launch parameter
  int owned;   // the stored ownership counter
  int shown;
  friend void PrintTo(const shown_plane_case& c, std::ostream* os) { *os << c.name; }
};

class menu_start_plane : public menu_test,
                         public ::testing::WithParamInterface<shown_plane_case> {};

TEST_P(menu_start_plane, keeps_the_aircraft_last_flown) {
  const shown_plane_case& c = GetParam();
  // The store says what is owned and the launch parameter what was flown last. The menu must
  // prefer the second when it is set.
  t.store->set_int(store_key::plane_id, c.owned);
  loading::plane_id = c.chosen;
  EXPECT_EQ(open_menu().plane_id, c.shown);
}

// The value no_plane is separate from 0 because 0 is the starter aircraft. With three bought,
// no_plane shows aircraft 3 but a chosen 0 stays at 0.
INSTANTIATE_TEST_SUITE_P(
    choices, menu_start_plane,
    ::testing::Values(shown_plane_case{"nothing_chosen_shows_the_highest_owned", loading::no_plane,
                                       3, 3},
                      shown_plane_case{"the_starter_flown_stays", 0, 3, 0},
                      shown_plane_case{"another_flown_stays", 2, 3, 2},
                      shown_plane_case{"nothing_chosen_nothing_bought", loading::no_plane, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(menu_test, every_fourth_browse_press_shows_an_interstitial_and_the_ends_hold) {
  mainbar_ui& m = open_menu();
  const long before = count_lines(t, interstitial_line);
  // Two steps forward, three back, three forward. The fifth press is made at aircraft 0 and
  // changes nothing, yet it counts towards the adverts: without it the second advert would not be
  // due at press 8.
  int expected_id[] = {1, 2, 1, 0, 0, 1, 2, 3};
  for (int press = 1; press <= 8; ++press) {
    if (press == 3 || press == 4 || press == 5)
      m.ui_pre();
    else
      m.ui_next();
    EXPECT_EQ(m.plane_id, expected_id[press - 1]) << "press " << press;
    EXPECT_EQ(count_lines(t, interstitial_line) - before, press / 4) << "press " << press;
  }
  // Ten presses from aircraft 3 run well past the last one, so the index has to stop at 5 and
  // neither wrap nor grow.
  for (int i = 0; i < 10; ++i) m.ui_next();
  EXPECT_EQ(m.plane_id, 5) << "the last aircraft stays";
}

TEST_F(menu_test, only_the_next_aircraft_is_for_sale_and_buying_it_offers_the_one_after) {
  mainbar_ui& m = open_menu();
  // The stored counter is the highest aircraft owned, here 0, so counter + 1 is for sale and those
  // above it are locked.
  m.ui_next();  // aircraft 1, the next to buy
  EXPECT_TRUE(shown(m.plane_buy));
  EXPECT_FALSE(shown(m.plane_lock));
  EXPECT_EQ(text(m.plane_price_uilabel), "3500");
  EXPECT_FALSE(shown(m.button_mission));
  EXPECT_FALSE(shown(m.upgrade_button));
  m.ui_next();  // aircraft 2: locked
  EXPECT_FALSE(shown(m.plane_buy));
  EXPECT_TRUE(shown(m.plane_lock));
  // Called although the buy button is hidden: the handler has to check the order of purchase
  // itself.
  m.ui_buy();
  EXPECT_EQ(t.store->get_int(store_key::plane_id), 0) << "a locked aircraft cannot be bought";

  m.ui_pre();
  m.ui_buy();
  EXPECT_TRUE(t.w.log.contains("notenough"));
  EXPECT_TRUE(shown(m.ShopBar)) << "too few coins open the coin shop";
  // Credits the coins as a finished shop purchase does: 3600 - 3500 leaves the 100 checked below.
  m.ui_com_iap(3600);
  m.ui_exitshop();
  m.ui_buy();
  EXPECT_EQ(money(), 100);
  EXPECT_EQ(t.store->get_int(store_key::plane_id), 1);
  EXPECT_TRUE(shown(m.button_mission));
  EXPECT_TRUE(shown(m.upgrade_button));
  // Ownership is now 1, so aircraft 2 moves from locked to on sale without the menu being
  // reopened.
  m.ui_next();
  EXPECT_TRUE(shown(m.plane_buy)) << "aircraft 2 is next";
  EXPECT_EQ(text(m.plane_price_uilabel), "8000");
}

TEST_F(menu_test, credits_saturate_at_the_largest_32_bit_balance_and_negative_ones_are_refused) {
  mainbar_ui& m = open_menu();
  // Adding 100 to this balance would overflow a 32-bit int, so the sum has to be limited before it
  // is stored.
  t.store->set_int(store_key::money, INT_MAX - 10);
  m.ui_com_iap(100);
  EXPECT_EQ(money(), INT_MAX);
  m.ui_com_iap(-5);
  EXPECT_EQ(money(), INT_MAX);
  // The reward is 8888 + 100000 x videos already paid. For a million videos that is about 10^11,
  // far above INT_MAX, so the result is held at the limit.
  EXPECT_EQ(mainbar_ui::video_reward(1000000), INT_MAX);
}

// --- stages and missions ---------------------------------------------------------------------

struct progress_case {
  const char* name;
  // Missions won in total, 12 to a stage. Stage k opens at 12 x k and counts m - 12 x k, held
  // between 0 and 12. With 13, stage 0 shows 12 / 12, stage 1 shows 1 / 12, and stage 2 stays
  // locked until 24.
  int m;
  std::vector<bool> stage_locked;
  std::vector<std::string> counts;
  int open_stage;
  std::string states;  // per mission: w won, p playable, l locked
};

void PrintTo(const progress_case& c, std::ostream* os) { *os << c.name; }

struct mission_states : menu_test, ::testing::WithParamInterface<progress_case> {};

TEST_P(mission_states, follow_the_progress_counter) {
  const progress_case& c = GetParam();
  t.store->set_int(store_key::mission, c.m);
  mainbar_ui& m = open_menu();
  // The locks and counts are checked before a stage is selected, as the menu fills them in when it
  // starts.
  for (std::size_t k = 0; k < c.stage_locked.size(); ++k) {
    EXPECT_EQ(shown(m.stage_lock[k]), c.stage_locked[k]) << "stage " << k;
    EXPECT_EQ(text(m.stage_complete_uilabel[k]), c.counts[k]) << "stage " << k;
  }
  m.ui_select_stage(c.open_stage);
  // The mission marks are filled in for the selected stage, so there is no point in reading them
  // if its screen did not open.
  ASSERT_TRUE(shown(m.mission_bar));
  for (std::size_t i = 0; i < 12; ++i) {
    // A mission is either won, playable or locked. Playable means that neither the won mark nor
    // the lock is shown, which is why both are checked for each letter.
    const char want = c.states[i];
    EXPECT_EQ(shown(m.mission_complete[i]), want == 'w') << "mission " << i;
    EXPECT_EQ(shown(m.mission_lock[i]), want == 'l') << "mission " << i;
  }
}

// The counter 13 appears twice on purpose: stage 1 then has one mission won and the next playable,
// while stage 0, opened again, shows all 12 as won. The two string pieces of a states value join
// into 12 letters, one for each mission.
INSTANTIATE_TEST_SUITE_P(
    menu, mission_states,
    ::testing::Values(progress_case{"fresh",
                                    0,
                                    {false, true, true, true, true, true},
                                    {"0 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12"},
                                    0,
                                    "pllllllllll"
                                    "l"},
                      progress_case{"stage_0_done",
                                    12,
                                    {false, false, true, true, true, true},
                                    {"12 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12"},
                                    1,
                                    "pllllllllll"
                                    "l"},
                      progress_case{"one_into_stage_1",
                                    13,
                                    {false, false, true, true, true, true},
                                    {"12 / 12", "1 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12"},
                                    1,
                                    "wplllllllll"
                                    "l"},
                      progress_case{"stage_0_replayed",
                                    13,
                                    {false, false, true, true, true, true},
                                    {"12 / 12", "1 / 12", "0 / 12", "0 / 12", "0 / 12", "0 / 12"},
                                    0,
                                    "wwwwwwwwwww"
                                    "w"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(menu_test, a_locked_stage_or_mission_shows_the_interstitial_and_nothing_else) {
  mainbar_ui& m = open_menu();
  const long before = count_lines(t, interstitial_line);
  m.ui_select_stage(1);
  EXPECT_FALSE(shown(m.mission_bar));
  m.ui_select_stage(0);
  m.ui_select_mission(1);
  // The total covers three calls: the refused stage, the opened stage and the refused mission.
  EXPECT_EQ(count_lines(t, interstitial_line) - before, 3);
  // No scene waits to be loaded, so the locked mission did not launch.
  EXPECT_EQ(t.w.pending_scene(), "");
}

TEST_F(menu_test, boss_missions_launch_with_their_boss_and_show_their_rewards) {
  // Stage 2 holds missions 24 to 35, so with 40 won all of them can be launched, the two boss
  // missions included.
  t.store->set_int(store_key::mission, 40);
  loading::plane_id = 0;
  mainbar_ui& m = open_menu();
  m.ui_select_stage(2);
  EXPECT_EQ(text(m.boss_coin_uilabel[0]), "+9000");
  EXPECT_EQ(text(m.boss_coin_uilabel[1]), "+15000");
  m.ui_select_mission(5);
  EXPECT_EQ(loading::bosstype, 1);
  // The mission number runs through all stages: 2 x 12 + 5 = 29.
  EXPECT_EQ(loading::select_mission, 29);
  EXPECT_EQ(loading::select_stage, 2);
  EXPECT_FALSE(loading::acefight);
  EXPECT_EQ(loading::levelname, "test");
  EXPECT_EQ(t.w.pending_scene(), "loading");
  // The requested scene has not been loaded yet, as no frame has run, so the same menu can take a
  // second choice. This replaces the launch parameters of the first.
  m.ui_select_mission(11);
  EXPECT_EQ(loading::bosstype, 2);
}

TEST_F(menu_test, the_stage_title_reads_in_chinese_after_the_next_frame) {
  // 2 x 12 = 24 is the lowest counter that opens stage 2.
  t.store->set_int(store_key::mission, 24);
  mainbar_ui& m = open_menu();
  m.ui_select_stage(2);
  // The handler writes the title in English, and the component on the label replaces the word in
  // the next frame. Code that reads the title in between sees the English text.
  EXPECT_EQ(text(m.mission_stage_uilabel), "STAGE - 3");
  t.frames(1);
  EXPECT_EQ(text(m.mission_stage_uilabel), "场景 - 3");
}

TEST_F(menu_test, the_unlock_video_adds_12_missions_and_is_not_offered_once_all_are_reached) {
  t.store->set_int(store_key::mission, 70);
  mainbar_ui& m = open_menu();
  m.ui_unlocklevel();
  EXPECT_TRUE(t.w.log.contains("视频广告VideoClick"));
  video_watched();
  // 70 + 12 = 82 is more than the 72 missions that exist. The raw value shows what was written,
  // whatever range a normal read applies.
  EXPECT_EQ(raw_int(*t.store, store_key::mission.data()), 82);
  EXPECT_EQ(t.w.pending_scene(), "mainbar") << "straight back into the menu";

  // 6 stages x 12 missions = 72, so nothing is left to unlock.
  t.store->set_int(store_key::mission, 72);
  // The first part of the test logged the same video line, which would otherwise be found again
  // below.
  t.w.log.captured.clear();
  mainbar_ui& again = open_menu();
  again.ui_unlocklevel();
  EXPECT_FALSE(t.w.log.contains("视频广告VideoClick"));
  EXPECT_FALSE(shown(again.UnLockLevelPanel[0]));
  EXPECT_FALSE(shown(again.UnLockLevelPanel[1]));
}

// --- start-up, rating, video coins -----------------------------------------------------------

TEST_F(menu_test, the_start_panel_waits_2_5_seconds_on_the_first_entry_and_1_later) {
  mainbar_ui& m = open_menu();
  // The checks stand just either side of the limit: 2.4 and 2.6 seconds for the first entry, 0.9
  // and 1.1 for a later one. The loading::gamestart flag, set when the first wait ends, is what
  // shortens the next.
  t.step(2.4);
  EXPECT_FALSE(shown(m.startbar));
  t.step(0.2);
  EXPECT_TRUE(shown(m.startbar));
  EXPECT_TRUE(loading::gamestart);
  mainbar_ui& later = open_menu();
  t.step(0.9);
  EXPECT_FALSE(shown(later.startbar));
  t.step(0.2);
  EXPECT_TRUE(shown(later.startbar));
}

TEST_F(menu_test, video_rewards_run_8888_108888_208888_and_the_panel_shows_the_next) {
  mainbar_ui& m = open_menu();
  const int expected[] = {8888, 108888, 208888};
  int total = 0;
  for (int paid : expected) {
    // Asking for the video pays nothing; it just shows the amount. The coins come with the host's
    // report, so the balance is read after video_watched().
    m.ui_getmoney();
    EXPECT_EQ(text(m.MoneyText[1]), std::to_string(paid));
    video_watched();
    total += paid;
    EXPECT_EQ(money(), total);
    EXPECT_TRUE(shown(m.getmoneydonetext));
  }
  EXPECT_EQ(text(m.MoneyText[0]), "308888");
  // The count of paid videos sets the next amount: 8888 + 3 x 100000 = 308888.
  EXPECT_EQ(t.store->get_int(store_key::video_money), 3);
  // The paid message closes by itself after about a second.
  t.step(1.05);
  EXPECT_FALSE(shown(m.getmoneydonetext));

  scene_object* video_panel = m.object().find_child("video_panel");
  // Opening the panel fills in its amounts at once, with no frame in between.
  video_panel->set_active(true);
  EXPECT_EQ(text(video_panel->get_component<videoCon>()->txt[0]), "308888");
}

// "This reward" and "next reward" on the video panel: when it opens, when a video is asked for
// and after one is paid, the second is always the video after the first.
TEST_F(menu_test, the_video_panel_shows_this_reward_and_the_next_one) {
  // One video is already paid, so this reward is 8888 + 100000 = 108888 and the next is 208888.
  t.store->set_int(store_key::video_money, 1);
  mainbar_ui& m = open_menu();
  scene_object* panel = m.object().find_child("video_panel");
  ASSERT_NE(panel, nullptr);
  const std::vector<object_ref>& shown_texts = panel->get_component<videoCon>()->txt;
  // Reads both labels anew at each call, so one helper serves all the moments compared below.
  auto amounts = [&] { return text(shown_texts.at(0)) + " then " + text(shown_texts.at(1)); };
  panel->set_active(true);
  EXPECT_EQ(amounts(), "108888 then 208888") << "opened";
  m.ui_getmoney();
  EXPECT_EQ(amounts(), "108888 then 208888") << "asked for";
  video_watched();
  // The payment raises the stored count, but the panel must not move on yet, or the player would
  // see an amount other than the one just received. It advances with the next request.
  EXPECT_EQ(amounts(), "108888 then 208888") << "paid: what was paid, then the next";
  m.ui_getmoney();
  EXPECT_EQ(amounts(), "208888 then 308888") << "asked for the next";
}

TEST_F(menu_test, the_rating_reward_is_paid_once_after_the_wait) {
  mainbar_ui& m = open_menu();
  // Sent by name, as a button in the scene does.
  t.w.send_message(m.object(), "ui_go_rating");
  EXPECT_TRUE(t.w.log.contains("open url https://play.google.com/store/apps/details?id="));
  // The stored value 1 means that the store page was opened and the coins are still owed; 2 means
  // settled. Writing 1 before the wait is what lets a later start pay a reward that was cut off.
  EXPECT_EQ(t.store->get_int(store_key::rating), 1);
  t.step(1.05);
  EXPECT_EQ(money(), 2000);
  EXPECT_EQ(t.store->get_int(store_key::rating), 2);
  t.w.send_message(m.object(), "ui_go_rating");
  t.step(1.05);
  EXPECT_EQ(money(), 2000) << "a second rating is not rewarded";
  // The menu looks for an owed reward as it starts, so opening it again shows that 2 is not paid a
  // second time.
  open_menu();
  EXPECT_EQ(money(), 2000);
}

TEST_F(menu_test, a_game_closed_during_the_rating_wait_pays_at_the_next_start_exactly_once) {
  mainbar_ui& m = open_menu();
  t.w.send_message(m.object(), "ui_go_rating");
  // Two presses could start two waits, but the debt is a single stored state and not a count.
  t.w.send_message(m.object(), "ui_go_rating");  // pressed twice
  t.step(0.5);
  // Replacing the scene ends the wait with it. The full second that follows shows that no payment
  // arrives from the menu that is gone.
  t.w.load_scene_now("logo");  // the menu is gone before the wait ends
  t.step(1);
  EXPECT_EQ(money(), 0);
  EXPECT_EQ(t.store->get_int(store_key::rating), 1);
  open_menu();
  EXPECT_EQ(money(), 2000);
  EXPECT_EQ(t.store->get_int(store_key::rating), 2);
  open_menu();
  // Runs longer than the rating wait, so a second payment on a delay would show up too.
  t.step(1.5);
  EXPECT_EQ(money(), 2000);
}

TEST_F(menu_test, declining_the_rating_settles_it_without_coins) {
  mainbar_ui& m = open_menu();
  // Goes straight to 2 without passing 1, so the next start finds nothing owed.
  m.ui_no_rating();
  EXPECT_EQ(t.store->get_int(store_key::rating), 2);
  open_menu();
  EXPECT_EQ(money(), 0);
}

TEST_F(menu_test, the_first_start_time_is_written_once) {
  t.w.time.clock = [] { return local_date_time{2026, 5, 28, 1, 0, 0}; };
  // This stored text gives way to the clock's time at the first start, while the real date-time
  // written then is kept at the second.
  t.store->set_string(store_key::game_start_time, "x");
  open_menu();
  EXPECT_EQ(t.store->get_string(store_key::game_start_time), "5/28/2026 1:00:00 AM");
  // A clock moved on to another year makes a second write visible.
  t.w.time.clock = [] { return local_date_time{2027, 1, 1, 1, 0, 0}; };
  open_menu();
  EXPECT_EQ(t.store->get_string(store_key::game_start_time), "5/28/2026 1:00:00 AM");
}

// Stored date-times that forge log lines and terminal codes and run to 100 KB: the menu logs
// them escaped and cut short, and the sale timer says once that its start is no date-time.
TEST_F(menu_test, hostile_stored_date_times_reach_the_log_escaped_and_once) {
  // The line break and the escape byte would split a log line and control a terminal if printed as
  // they are. The log has to show them as \x0a and \x1b.
  const std::string forged = "1/1/2026\nerror: forged line\x1b[2J" + std::string(100'000, '9');
  t.store->set_string(store_key::game_start_time, forged);
  t.store->set_string(store_key::start_time, forged);
  open_menu();
  // Five seconds give the running sale timer many chances to repeat its message; one is expected.
  t.step(5);
  EXPECT_TRUE(t.w.log.contains("1/1/2026\\x0aerror: forged line\\x1b[2J999"));
  const auto refusals = std::count_if(t.w.log.captured.begin(), t.w.log.captured.end(),
                                      [](const std::string& l) {
                                        return l.find("is not a date-time") != std::string::npos;
                                      });
  EXPECT_EQ(refusals, 1);
  // The refused value is left in the store and not replaced by a new start time.
  EXPECT_EQ(t.store->get_string(store_key::start_time), forged) << "kept as stored";
  EXPECT_EQ(test::unclean_log_line(t.w.log, 1000), "");
}

TEST_F(menu_test, host_pages_and_store_links_go_through_the_bridge_and_the_link_check) {
  mainbar_ui& m = open_menu();
  m.ui_kefu();
  m.ui_ShowYs();
  m.ui_MoreGame();
  m.ui_quit();
  // These are the lines the bridge logs for the four calls above, one for each.
  for (const char* line : {"联系客服", "显示隐私协议", "更多精彩", "退出广告"})
    EXPECT_TRUE(t.w.log.contains(line)) << line;
  m.ui_ad_01();
  EXPECT_TRUE(t.w.log.contains("open url https://play.google.com/store/apps/details?id="));
  // The address comes from a field of the scene, so it is checked when the button is pressed. A
  // file address is refused with a log line and is not opened.
  m.ad_02_url = "file:///etc/passwd";
  m.ui_ad_02();
  EXPECT_TRUE(t.w.log.contains("link refused"));
  EXPECT_FALSE(t.w.log.contains("open url file:"));
}

// --- bad stored values and broken content ----------------------------------------------------

TEST_F(menu_test, negative_or_absurd_stored_values_create_and_lose_no_coins) {
  t.store->set_int(store_key::money, -50);
  t.store->set_int(store_key::plane_id, 99);
  // The level belongs to aircraft 5 because that is where the stored 99 ends up.
  t.store->set_int("lv5mg", 1000);
  mainbar_ui& m = open_menu();
  EXPECT_EQ(m.plane_id, 5) << "the last aircraft that exists";
  EXPECT_TRUE(t.w.log.contains("aircraft 99 does not exist"));
  EXPECT_EQ(text(m.up_mg_lv_uilabel), "LV.8");
  EXPECT_FALSE(shown(m.up_mg));
  // The first call meets a row already at its highest level; 7 and -1 name no row. None of them
  // may touch the store.
  m.ui_upgrade(0);
  m.ui_upgrade(7);
  m.ui_upgrade(-1);
  // Read raw, because a normal read could hide the negative balance and with it a change to it.
  EXPECT_EQ(raw_int(*t.store, "money"), -50) << "nothing charged, nothing credited";
  EXPECT_EQ(raw_int(*t.store, "lv5mg"), 1000);
}

TEST_F(menu_test, short_price_and_name_lists_are_logged_and_sell_nothing_unpriced) {
  mainbar_ui& m = open_menu();
  m.plane_price_all.resize(1);
  m.plane_name_all.clear();
  // The lists are checked in start(), which has already run once on the full lists. Calling it
  // again repeats the check on the shortened ones.
  m.start();
  EXPECT_TRUE(t.w.log.contains("mainbar_ui: plane_price_all has 1 entries, 6 are needed"));
  // More than the aircraft costs, so the refusal below comes from the missing price and not from
  // too few coins.
  m.ui_com_iap(100000);
  m.ui_next();
  // Without a name the label falls back to the number counted from one: aircraft 1 is shown as #2.
  EXPECT_EQ(text(m.plane_name_uilabel), "#2");
  m.ui_buy();
  EXPECT_EQ(money(), 100000);
  EXPECT_EQ(t.store->get_int(store_key::plane_id), 0);
  EXPECT_TRUE(
      t.w.log.contains("aircraft 1 is not for sale (owned up to 0, no price in the scene)"));
}

TEST_F(menu_test, a_panel_missing_from_the_scene_is_logged_and_the_menu_keeps_working) {
  // Takes the shipped scene as text and removes one reference, so the rest of the menu stays real.
  std::ifstream in(std::string(AIRFIGHT_CONTENT_DIR) + "/scenes/mainbar.json");
  std::string scene{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The coin shop's reference is gone.
  const std::string shop = "\"ShopBar\": \"@ShopBar\"";
  // If the text is not found, find returns npos and the replace below would throw.
  ASSERT_NE(scene.find(shop), std::string::npos);
  scene.replace(scene.find(shop), shop.size(), "\"ShopBar\": null");
  // The loader asks for new objects through these two functions: the first creates an empty
  // object, the second copies a named template.
  content_loader::load_text(
      t.w, scene, "mainbar without its shop",
      [this](const std::string& n, scene_object* p) { return t.w.create_object(n, p); },
      [this](const std::string& n, scene_object* p) {
        return t.w.instantiate(t.w.template_named(n), p);
      });
  // The check for missing panels runs with the menu's start, in this first frame.
  t.frames(1);
  mainbar_ui& m = *t.w.find_component<mainbar_ui>();
  EXPECT_TRUE(t.w.log.contains("mainbar_ui: the scene has no ShopBar"));
  m.ui_next();
  m.ui_buy();  // too few coins: the shop that is not there
  EXPECT_EQ(money(), 0);
  // The menu bar closes on the way to the shop even though no shop opens, and the purchase below
  // still works: 5000 - 3500 = 1500.
  EXPECT_FALSE(shown(m.mainbar));
  m.ui_com_iap(5000);
  m.ui_buy();
  EXPECT_EQ(money(), 1500);
  EXPECT_EQ(t.store->get_int(store_key::plane_id), 1);
}

TEST_F(menu_test, the_start_panel_opens_the_menu_by_keys_and_escape_closes_a_panel) {
  mainbar_ui& m = open_menu();
  t.step(2.6);
  // A key is held for one frame and released for another, so two presses in a row are seen as two.
  auto press = [this](const char* key) {
    t.w.input.key_down(key);
    t.frames(1);
    t.w.input.key_up(key);
    t.frames(1);
  };
  press("return");  // shows the focus on the start button
  press("return");
  EXPECT_TRUE(shown(m.mainbar));
  EXPECT_FALSE(shown(m.startbar));
  m.ui_openshop();
  t.frames(1);
  press("escape");
  EXPECT_FALSE(shown(m.ShopBar));
  EXPECT_TRUE(shown(m.mainbar));
}

// The "more" panel's language button by scripted clicks: the labels show English, the
// hangar's translated caption its authored text, and the choice is stored for the next start.
TEST_F(menu_test, the_language_button_switches_to_english_and_back_and_stores_it) {
  // Loads the real text table, which the lookup of the Buy text below needs.
  t.w.texts = text_table::load(AIRFIGHT_CONTENT_DIR);
  t.w.add_system(std::make_unique<ui_input>());
  // Times are in seconds. The first click waits until 3, after the 2.5 seconds the start panel
  // takes to appear, and the later clicks follow in the order in which the panels open.
  t.w.add_system(std::make_unique<input_script>(
      input_script::parse("3 click /menu/start/start\n3.1 click links_button\n3.2 click language\n"
                          "3.4 click language\n",
                          "clicks")));
  mainbar_ui& m = open_menu();
  ASSERT_TRUE(m.upgrade_button);
  auto* caption = m.upgrade_button->get_component_in_children<ui_label>(true);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, "升级");
  // Ends between the two language clicks at 3.2 and 3.4; the later step of 0.2 passes the second
  // one.
  t.step(3.3);
  EXPECT_EQ(t.w.texts.current, language::en);
  EXPECT_EQ(t.store->get_string(store_key::language), "en");
  EXPECT_EQ(caption->text, "UPGRADE");
  // Label texts stay Chinese in the code and are looked up when shown, so this checks the table as
  // well as the flag.
  EXPECT_EQ(t.w.texts.shown("购买"), "Buy");
  t.step(0.2);
  EXPECT_EQ(t.w.texts.current, language::zh);
  EXPECT_EQ(t.store->get_string(store_key::language), "zh");
  EXPECT_EQ(caption->text, "升级");
}

// After the stage and mission screens were shown in Chinese, one frame in English re-labels
// every label on screen (the six stage buttons and the mission title included); a screen
// closed during a switch is re-labelled in the frame it opens again.
TEST_F(menu_test, a_language_switch_relabels_every_label_both_ways) {
  t.w.texts = text_table::load(AIRFIGHT_CONTENT_DIR);
  // Opens stage 2, whose title then reads STAGE - 3: stages are counted from 0 in the code and
  // from 1 on screen.
  t.store->set_int(store_key::mission, 24);
  mainbar_ui& m = open_menu();
  scene_object* stages = m.object().find_child("stage");
  ASSERT_NE(stages, nullptr);
  stages->set_active(true);
  m.ui_select_stage(2);
  t.frames(1);
  // Collects the texts as the player sees them, passed through the text table. Comparing
  // label->text alone would miss labels that are translated just for display.
  auto shown_labels = [this] {
    std::vector<std::string> shown;
    for (const scene_object* root : t.w.roots())
      for (const ui_label* l : root->get_components_in_children<ui_label>())
        shown.emplace_back(t.w.texts.shown(l->text));
    return shown;
  };
  auto shows = [](const std::vector<std::string>& labels, const std::string& text) {
    return std::find(labels.begin(), labels.end(), text) != labels.end();
  };
  // Confirms the Chinese state first; without it the English checks could pass on a menu that had
  // not been translated at all.
  ASSERT_TRUE(shows(shown_labels(), "场景 - 3"));

  m.ui_language();
  t.frames(1);
  EXPECT_EQ(text(m.mission_stage_uilabel), "STAGE - 3");
  const std::vector<std::string> english = shown_labels();
  for (int stage = 1; stage <= 6; ++stage)
    EXPECT_TRUE(shows(english, "STAGE - " + std::to_string(stage))) << "stage button " << stage;
  for (const std::string& l : english) EXPECT_EQ(l.find("场景"), std::string::npos) << l;

  // The stage screen is closed while the language changes back, so its labels miss that frame and
  // have to catch up when it opens again.
  stages->set_active(false);
  m.ui_language();
  t.frames(1);
  stages->set_active(true);
  t.frames(1);
  const std::vector<std::string> chinese = shown_labels();
  for (int stage = 1; stage <= 6; ++stage)
    EXPECT_TRUE(shows(chinese, "场景 - " + std::to_string(stage))) << "stage button " << stage;
  // Finding the six new texts is not enough: no label may keep the other language's stage word.
  for (const std::string& l : chinese) EXPECT_EQ(l.find("STAGE"), std::string::npos) << l;
}

// Every button of the menu and of the battle's pause panel ticks when pressed, and the menu
// plays its own quiet music.
void buttons_under(const scene_object& o, std::vector<const scene_object*>& out) {
  const auto& parts = o.components();
  // Goes by the component type's button flag, so new kinds of button are covered too. An object is
  // added once even if it holds several.
  if (std::any_of(parts.begin(), parts.end(), [](const auto& c) { return c->type().is_button; }))
    out.push_back(&o);
  // Does not ask whether an object is active, so buttons on closed panels are collected as well.
  for (const scene_object* child : o.children()) buttons_under(*child, out);
}

TEST(menu_sound, every_button_ticks_and_the_menu_has_music) {
  struct menu_case {
    const char* scene;
    const char* panel;  // the buttons under it; none: the whole scene
  };
  for (const menu_case c : {menu_case{"mainbar", nullptr}, menu_case{"test", "PausePanel"}}) {
    test_world t;
    t.w.load_scene_now(c.scene);
    t.frames(1);
    std::vector<const scene_object*> buttons;
    for (const scene_object* root : t.w.roots()) {
      // A root without the named panel gives null and is passed over.
      const scene_object* panel = c.panel ? root->find_child(c.panel) : root;
      if (panel) buttons_under(*panel, buttons);
    }
    // Without this, a renamed panel would leave the list empty and the loop below would pass
    // without checking a button.
    EXPECT_GT(buttons.size(), 1u) << c.scene;
    for (const scene_object* b : buttons)
      EXPECT_NE(b->get_component<ui_click_sound>(), nullptr) << c.scene << ": " << b->name();
  }
  test_world t;
  t.w.load_scene_now("mainbar");
  t.step(3);  // the start panel's wait
  scene_object* start = t.w.find("/menu/start/start");
  ASSERT_NE(start, nullptr);
  // Compared as a difference, since sounds may have played while the menu started.
  const std::uint64_t before = t.w.audio.one_shot_count();
  ui_input::click(*start);
  ASSERT_EQ(t.w.audio.one_shot_count(), before + 1);
  EXPECT_EQ(t.w.audio.recent_one_shots().back().clip, "ui_tick");
  const audio_source* music = t.w.find("main_camera")->get_component<audio_source>();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->clip, "menu_music");
  EXPECT_TRUE(music->loop);
}

}  // namespace
}  // namespace af
