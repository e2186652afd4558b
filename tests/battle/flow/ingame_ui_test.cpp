/*
 * Tests the battle HUD on two levels. A bare HUD in help mode checks the arithmetic: enemy counts,
 * rewards and stored progress. The battle fixture loads the scene "test" and steps it in frames of
 * 0.02 seconds, following waves, kills, the score screen, the gauges and the pause menu until the
 * scene changes. Launch parameters in loading and results such as enemy_killed are shared by all
 * worlds, so a test sets the launch before its HUD starts. Rewards and progress are read back from
 * the world's store.
 */
#include "battle/flow/ingame_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "battle/aircraft/aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/flow/born_enemy.h"
#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "presentation/cam_sys.h"
#include "test_world.h"

namespace af {
namespace {

// Tests count this log line to learn how many interstitials were asked for. It must equal the
// logged text in full, since count_lines compares whole lines.
constexpr const char* interstitial_line = "插屏广告";

struct launch {
  int mission = 0;
  int stage = 0;
  int bosstype = 0;
  bool ace = false;
};

// Writes all four parameters, so a table row that leaves out ace also clears it after a row that
// set it.
void set_launch(const launch& l) {
  loading::select_mission = l.mission;
  loading::select_stage = l.stage;
  loading::bosstype = l.bosstype;
  loading::acefight = l.ace;
}

long count_lines(const test_world& t, const std::string& line) {
  return std::count(t.w.log.captured.begin(), t.w.log.captured.end(), line);
}

struct ingame_ui_test : ::testing::Test {
  void SetUp() override { loading::reset_launch_parameters(); }
  void TearDown() override {
    loading::reset_launch_parameters();
    t.w.time.time_scale = 1;
  }
  test_world t;
};

// --- the battle's size and the reward, on a bare HUD ------------------------------------------

// A HUD in help mode: it counts the enemies but brings in nothing.
ingame_ui* bare_hud(test_world& t) {
  auto* hud = t.w.create_object("HUD")->add_component<ingame_ui>();
  // Set before the step below, so that no frame runs with help mode off.
  hud->help = true;
  t.w.step(0.02);
  return hud;
}

TEST_F(ingame_ui_test, the_enemy_count_grows_with_the_mission_and_the_boss) {
  struct row {
    launch l;
    int total, first_wave;
  };
  // In all these rows the first wave is a third of the total, rounded down: 17 gives 5, 5 gives 1,
  // and 2 gives 0, which means no first wave at all.
  const row rows[] = {
      {{0, 0, 0}, 2, 0},   {{1, 0, 0}, 3, 1},   {{4, 0, 0}, 5, 1},   {{10, 0, 0}, 7, 2},
      {{5, 0, 1}, 7, 2},   {{11, 0, 2}, 9, 3},  {{17, 1, 1}, 9, 3},  {{23, 1, 2}, 10, 3},
      {{29, 2, 1}, 11, 3}, {{35, 2, 2}, 11, 3}, {{65, 5, 1}, 17, 5}, {{71, 5, 2}, 17, 5},
      {{47, 3, 2}, 14, 4}, {{59, 4, 2}, 15, 5},
  };
  for (const row& r : rows) {
    set_launch(r.l);
    // Each row gets its own world, because the HUD takes its counts from the launch parameters set
    // just before it is made.
    test_world w;
    ingame_ui* hud = bare_hud(w);
    EXPECT_EQ(hud->total_enemy, r.total) << "mission " << r.l.mission;
    EXPECT_EQ(hud->first_wave, r.first_wave) << "mission " << r.l.mission;
  }
}

TEST_F(ingame_ui_test, the_score_screen_pays_by_outcome_and_raises_progress_on_a_first_win) {
  struct row {
    const char* name;
    launch l;
    int progress;
    bool win;
    int kills;
    int reward;
    int progress_after;
  };
  // A win counts as the first when the mission played equals the stored progress, which then goes
  // up by one. The two replays pay 50 in stage 0 and 350 in stage 3, and leave progress alone. The
  // defeat pays 9 coins a kill: 4 x 9 = 36.
  const row rows[] = {
      {"first win of mission 0", {0, 0, 0}, 0, true, 2, 650, 1},
      {"replay of mission 0", {0, 0, 0}, 1, true, 2, 50, 1},
      {"replay in stage 3", {40, 3, 0}, 50, true, 9, 350, 50},
      {"first win of a stage-0 boss", {5, 0, 1}, 5, true, 7, 3000, 6},
      {"first win of stage 2's last mission", {35, 2, 2}, 35, true, 11, 15000, 36},
      {"ace duel at the playable mission", {7, 0, 0, true}, 7, true, 1, 1000, 8},
      {"defeat", {35, 2, 2}, 35, false, 4, 36, 35},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_launch(r.l);
    test_world w;
    // Starting from 100 shows that the reward is added to the balance and does not replace it.
    w.store->set_int(store_key::money, 100);
    w.store->set_int(store_key::mission, r.progress);
    ingame_ui* hud = bare_hud(w);
    ingame_ui::enemy_killed = r.kills;
    hud->battle_end(r.win);
    // The second call reports the opposite outcome, so a repeated payment, a changed result or an
    // extra log line would each fail a check below.
    hud->battle_end(!r.win);  // a second end changes nothing
    EXPECT_EQ(w.store->get_int(store_key::money), 100 + r.reward);
    EXPECT_EQ(w.store->get_int(store_key::mission), r.progress_after);
    EXPECT_EQ(ingame_ui::battle_result, r.win ? "win" : "lose");
    EXPECT_EQ(ingame_ui::battle_reward, r.reward);
    EXPECT_EQ(count_lines(w, r.win ? "win" : "lose"), 1);
    EXPECT_EQ(count_lines(w, r.win ? "lose" : "win"), 0);
  }
}

// Stored values at the ends of their ranges: the balance stops at the largest 32-bit value and the
// progress counter is read within every mission won.
struct extreme_store_row {
  const char* name;
  launch l;
  int money;
  int progress;
  bool win;
  int kills;
  int money_after;
  int progress_after;
};
void PrintTo(const extreme_store_row& r, std::ostream* out) { *out << r.name; }

// INT_MAX - 100 plus 650 would overflow by 550, so the balance stops at INT_MAX. A balance of
// -1000 counts as 0 and ends at 650. Progress INT_MAX is read as mission_limit, which makes
// mission 71 a replay worth 550; INT_MIN is read as 0, which makes mission 0 a first win.
const extreme_store_row extreme_store_rows[] = {
    {"first_win_onto_a_nearly_full_balance", {0, 0, 0}, INT_MAX - 100, 0, true, 2, INT_MAX, 1},
    {"replay_onto_a_full_balance", {0, 0, 0}, INT_MAX, 1, true, 2, INT_MAX, 1},
    {"defeat_onto_a_nearly_full_balance", {0, 0, 0}, INT_MAX - 1, 0, false, 4, INT_MAX, 0},
    {"negative_balance", {0, 0, 0}, -1000, 0, true, 2, 650, 1},
    {"progress_at_the_largest_value", {71, 5, 2}, 0, INT_MAX, true, 17, 550, mission_limit},
    {"progress_at_the_smallest_value", {0, 0, 0}, 0, INT_MIN, true, 2, 650, 1},
    {"first_win_of_the_last_mission", {71, 5, 2}, 0, 71, true, 17, 30000, mission_limit},
};

class ingame_ui_extreme_store : public ingame_ui_test,
                                public testing::WithParamInterface<extreme_store_row> {};

TEST_P(ingame_ui_extreme_store, the_score_screen_pays_without_overflow) {
  const extreme_store_row& r = GetParam();
  // The launch and the stored values are in place before the HUD exists, the same order as in the
  // table test above.
  set_launch(r.l);
  t.store->set_int(store_key::money, r.money);
  t.store->set_int(store_key::mission, r.progress);
  ingame_ui* hud = bare_hud(t);
  ingame_ui::enemy_killed = r.kills;
  hud->battle_end(r.win);
  EXPECT_EQ(t.store->get_int(store_key::money), r.money_after);
  EXPECT_EQ(t.store->get_int(store_key::mission), r.progress_after);
}

// The row names become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ingame_ui_test, ingame_ui_extreme_store,
                         testing::ValuesIn(extreme_store_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- whole battles in the battle scene -----------------------------------------------------

struct ingame_ui_battle : ingame_ui_test {
  // The order matters: the launch parameters must be set before the scene's HUD starts, and one
  // frame has to run before the tests look at what it built. hud and spawner belong to the world.
  void start(const launch& l) {
    set_launch(l);
    add_physics(t.w);
    t.w.load_scene_now("test");
    t.w.step(0.02);
    hud = t.w.find_component<ingame_ui>();
    spawner = t.w.find("spawner");
  }
  std::vector<scene_object*> enemies() const {
    std::vector<scene_object*> out;
    // Enemy aircraft carry the tag "Player" too. Live children without that tag are left out here
    // but counted by spawned().
    for (scene_object* c : spawner->children())
      if (!c->destroyed() && c->tag() == "Player") out.push_back(c);
    return out;
  }
  int spawned() const {
    int n = 0;
    for (scene_object* c : spawner->children())
      if (!c->destroyed()) ++n;
    return n;
  }
  void shoot_down(scene_object* plane) {
    plane->get_component<plane_info>()->gotdamage(1000000, "test", 0);
  }
  // Health fills its hit points the frame after an aircraft appears.
  void shoot_down_enemies() {
    t.w.step(0.02);
    // enemies() returns its own list, so a plane that leaves the scene while being shot down does
    // not disturb the loop.
    for (scene_object* e : enemies()) shoot_down(e);
  }
  // Steps until the condition holds; false when the time ran out.
  template <class F>
  bool step_until(F done, double limit) {
    // The limit is in game seconds, not real time, so the clock must be running when this is
    // called. The condition is asked once more at the end, so one met in the last frame still
    // counts.
    double until = t.w.time.precise_time() + limit;
    while (!done() && t.w.time.precise_time() < until) t.w.step(0.02);
    return done();
  }
  bool shown(const std::string& path) const { return t.w.find(path) != nullptr; }
  std::string text(const std::string& path) const {
    scene_object* o = t.w.find(path);
    // A missing object gives a readable text, so a failed comparison says that the label was
    // hidden and the test does not crash on a null pointer.
    return o ? o->get_component<ui_label>()->text : "<hidden>";
  }

  ingame_ui* hud = nullptr;
  scene_object* spawner = nullptr;
};

TEST_F(ingame_ui_battle, a_fresh_first_mission_is_won_paid_and_handed_back_to_the_menu) {
  t.store->set_int(store_key::mission, 0);
  start({0, 0, 0});
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->total_enemy, 2);
  EXPECT_EQ(hud->first_wave, 0);
  // The player's aircraft, flown by hand, under the HUD's group, followed by the camera.
  ASSERT_TRUE(hud->player);
  EXPECT_EQ(hud->player->parent(), t.w.find("/HUD/grounp0"));
  EXPECT_FALSE(hud->player->get_component<ai_sys>()->enabled());
  auto* cam = t.w.find_component<cam_sys>();
  EXPECT_EQ(cam->player.get(), hud->player.get());
  EXPECT_EQ(cam->plane_sys.get(), hud->player->get_component<plane_sys>());
  // Mission 0 has no first wave: the last wave of 2 is asked for in the first frame.
  t.w.step(0.02);
  EXPECT_TRUE(hud->lastwave);
  EXPECT_EQ(text("/HUD/statebar/mission_uilabel"), "0 / 2");
  // The last wave's first aircraft is due 2 seconds after it is asked for: none at 1.8, one at
  // 2.1. The second follows 3 seconds later, hence the limit of 3.2.
  t.step(1.8);
  EXPECT_EQ(spawned(), 0);
  t.step(0.3);
  EXPECT_EQ(spawned(), 1);
  EXPECT_TRUE(spawner->get_component<born_enemy>()->islastwave);
  ASSERT_TRUE(step_until([&] { return spawned() == 2; }, 3.2));

  shoot_down_enemies();
  ASSERT_TRUE(step_until([&] { return hud->battleend; }, 1));
  // Kept to measure the whole score screen below: the scene must change 8 seconds after this
  // moment, give or take 0.05, about two frames.
  const double ended = t.w.time.precise_time();
  EXPECT_EQ(ingame_ui::enemy_killed, 2);
  EXPECT_FALSE(shown("/HUD/statebar"));
  EXPECT_EQ(ingame_ui::battle_result, "win");
  EXPECT_EQ(ingame_ui::battle_total, 2);
  EXPECT_EQ(ingame_ui::battle_reward, 650);
  EXPECT_EQ(t.store->get_int(store_key::money), 650);
  EXPECT_EQ(t.store->get_int(store_key::mission), 1);
  EXPECT_TRUE(t.w.log.contains("win"));
  EXPECT_FALSE(shown("/HUD/music"));
  EXPECT_FALSE(shown("/main_camera/guilayer"));
  // One interstitial comes as the battle ends, and a second has to be there by the time the score
  // screen is open.
  EXPECT_EQ(count_lines(t, interstitial_line), 1);

  t.step(2.1);
  EXPECT_TRUE(shown("/HUD/finalbar"));
  EXPECT_EQ(text("/HUD/finalbar/mission_com_uilabel"), "任务成功!");
  EXPECT_EQ(count_lines(t, interstitial_line), 2);
  t.step(1.6);
  EXPECT_EQ(text("/HUD/finalbar/killed/killed_uilabel"), "2");
  EXPECT_EQ(text("/HUD/finalbar/reward/reward_uilabel"), "650");
  EXPECT_TRUE(shown("/HUD/finalbar/coin"));

  ASSERT_TRUE(step_until([&] { return t.w.scene_name() == "loading"; }, 6));
  EXPECT_NEAR(t.w.time.precise_time() - ended, 8.0, 0.05);
  // The menu is reached through the scene "loading", which finds the name of the next scene here.
  EXPECT_EQ(loading::levelname, "mainbar");
  EXPECT_EQ(t.store->get_int(store_key::money), 650);  // paid once
}

TEST_F(ingame_ui_battle, an_ace_duel_has_one_enemy_and_no_last_wave) {
  start({11, 0, 2, true});
  EXPECT_EQ(hud->total_enemy, 1);
  // This is still a third of the 9 enemies that mission 11 has with boss type 2; the duel lowers
  // the total to 1 but not this number.
  EXPECT_EQ(hud->first_wave, 3);
  // The opponent is due after 1 second, so the checks stand at 0.9 and 1.1.
  t.step(0.9);
  EXPECT_EQ(spawned(), 0);
  t.step(0.2);
  ASSERT_EQ(spawned(), 1);
  shoot_down_enemies();
  ASSERT_TRUE(step_until([&] { return hud->battleend; }, 1));
  EXPECT_EQ(ingame_ui::battle_result, "win");
  // Five seconds is well past the 2 seconds a last wave waits, so one that had been asked for
  // would have arrived by now.
  t.step(5);
  EXPECT_FALSE(spawner->get_component<born_enemy>()->islastwave);
  EXPECT_TRUE(enemies().empty());
}

TEST_F(ingame_ui_battle, two_kills_in_one_frame_release_the_last_wave_with_the_rest) {
  start({6, 0, 0});  // 6 enemies, 2 in the first wave
  ASSERT_EQ(hud->first_wave, 2);
  ASSERT_TRUE(step_until([&] { return enemies().size() == 2; }, 5));
  // The kill count goes from 0 to 2 within one frame, so the release of the last wave must not
  // depend on seeing the value 1 in between.
  shoot_down_enemies();
  ASSERT_TRUE(step_until([&] { return hud->lastwave; }, 1));
  EXPECT_EQ(ingame_ui::enemy_killed, 2);
  // 4 more, the first 2 seconds later, then one every 3 seconds.
  t.step(1.9);
  EXPECT_TRUE(enemies().empty());
  t.step(0.2);
  EXPECT_EQ(enemies().size(), 1u);
  // This reaches 11.1 seconds, after the spawns due at 2, 5, 8 and 11. The next step passes 14,
  // where a fifth would come if the wave were too long.
  t.step(9);
  EXPECT_EQ(enemies().size(), 4u);
  t.step(3.2);
  EXPECT_EQ(enemies().size(), 4u);
  EXPECT_FALSE(hud->battleend);
}

TEST_F(ingame_ui_battle, losing_the_player_pays_nine_coins_a_kill) {
  t.store->set_int(store_key::money, 10);
  start({0, 0, 0});
  ASSERT_TRUE(step_until([&] { return !enemies().empty(); }, 3));
  shoot_down_enemies();
  // The kill has to be counted before the player is shot down, or the defeat would be paid for no
  // kills.
  ASSERT_TRUE(step_until([&] { return ingame_ui::enemy_killed == 1; }, 1));
  shoot_down(hud->player.get());
  ASSERT_TRUE(step_until([&] { return hud->battleend; }, 1));
  EXPECT_EQ(ingame_ui::battle_result, "lose");
  EXPECT_TRUE(t.w.log.contains("lose"));
  EXPECT_EQ(t.store->get_int(store_key::money), 10 + 9);
  EXPECT_EQ(t.store->get_int(store_key::mission), 0);
  t.step(2.1);
  EXPECT_EQ(text("/HUD/finalbar/mission_com_uilabel"), "任务失败!");
}

TEST_F(ingame_ui_battle, a_last_kill_and_the_players_crash_in_one_frame_are_a_win) {
  start({0, 0, 0});
  t.w.step(0.02);
  ASSERT_TRUE(hud->lastwave);
  ASSERT_FALSE(hud->battleend);
  // Both values are set between two frames, so the HUD meets them in the same update and has to
  // put the win first.
  ingame_ui::enemy_killed = hud->total_enemy;
  ingame_ui::player_dead = true;
  t.w.step(0.02);
  ASSERT_TRUE(hud->battleend);
  EXPECT_EQ(ingame_ui::battle_result, "win");
  EXPECT_TRUE(t.w.log.contains("win"));
  EXPECT_FALSE(t.w.log.contains("lose"));
}

TEST_F(ingame_ui_battle, the_gauges_show_the_followed_aircraft) {
  start({0, 0, 0});
  auto* plane = t.w.find_component<cam_sys>()->plane_sys.get();
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(plane->shootgun_sys);
  ASSERT_FALSE(plane->sniper_sys);
  ASSERT_FALSE(plane->missile_con);
  // The counters hold what is used up and the bars show the rest: a quarter of the heat leaves
  // 0.75, half the energy 0.5, and a fifth of the reload 0.8. The sniper and the missile, which
  // this plane lacks, show 0.
  plane->machinegun_sys->machinegun_overheat_count =
      plane->machinegun_sys->machinegun_overheat_max / 4;
  // Set by hand next to the counters: the "no" markers follow these flags, since the gun is marked
  // as overheated here at a quarter of its heat.
  plane->machinegun_sys->machinegun_overheat = true;
  plane->plane_enegy = plane->plane_enegy_max / 2;
  plane->plane_out_enegy = true;
  plane->shootgun_sys->shootgun_reload = plane->shootgun_sys->shootgun_reload_max / 5;
  // Called directly, without stepping the world, so the aircraft cannot cool down, recharge or
  // reload before the bars are read.
  hud->update();
  auto fill = [&](const char* gauge) {
    return t.w.find(std::string("/HUD/statebar/") + gauge)->local_scale().x;
  };
  EXPECT_FLOAT_EQ(fill("machinegun_gauge/machinegun_bar"), 0.75f);
  EXPECT_FLOAT_EQ(fill("energy_gauge/energy_bar"), 0.5f);
  EXPECT_FLOAT_EQ(fill("shootgun_gauge/shootgun_bar"), 0.8f);
  EXPECT_FLOAT_EQ(fill("sniper_gauge/sniper_bar"), 0);
  EXPECT_FLOAT_EQ(fill("missile_gauge/missile_bar"), 0);
  for (const char* marker :
       {"machinegun_gauge/machinegun_no", "energy_gauge/energy_no", "shootgun_gauge/shootgun_no",
        "sniper_gauge/sniper_no", "missile_gauge/missile_no"})
    EXPECT_TRUE(shown(std::string("/HUD/statebar/") + marker)) << marker;

  plane->machinegun_sys->machinegun_overheat = false;
  plane->plane_out_enegy = false;
  plane->shootgun_sys->shootgun_reload = 0;
  hud->update();
  EXPECT_FLOAT_EQ(fill("shootgun_gauge/shootgun_bar"), 1);
  // The sniper and missile markers are left out of this list because the plane still has neither
  // weapon.
  for (const char* marker :
       {"machinegun_gauge/machinegun_no", "energy_gauge/energy_no", "shootgun_gauge/shootgun_no"})
    EXPECT_FALSE(shown(std::string("/HUD/statebar/") + marker)) << marker;
}

// The gauge shows the energy left, also with a tank that does not divide evenly.
TEST_F(ingame_ui_battle, the_energy_gauge_shows_what_remains_of_the_tank) {
  struct tank_case {
    float tank, spent, fill;
  };
  start({0, 0, 0});
  plane_sys* plane = t.w.find_component<cam_sys>()->plane_sys.get();
  ASSERT_NE(plane, nullptr);
  // 5.15 is what a tank of 5 becomes with a 3 percent upgrade; with 0.5 spent, 4.65 / 5.15 or
  // about 0.903 must remain. An untouched tank shows 1 and an empty one 0.
  for (tank_case c : {tank_case{3, 1, 2.0f / 3}, tank_case{5.15f, 0.5f, 4.65f / 5.15f},
                      tank_case{3, 0, 1}, tank_case{3, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << c.spent << " spent of " << c.tank);
    plane->plane_enegy_max = c.tank;
    plane->plane_enegy = c.spent;
    hud->update();
    EXPECT_NEAR(t.w.find("/HUD/statebar/energy_gauge/energy_bar")->local_scale().x, c.fill, 1e-6f);
  }
}

// --- the pause menu, through the scene's buttons ---------------------------------------------

void press(test_world& t, const std::string& path) {
  scene_object* button = t.w.find(path);
  // A failed assertion leaves this helper but not the test that called it, so the path is printed
  // to tell which button was missing.
  ASSERT_NE(button, nullptr) << path;
  button->get_component<ui_button>()->on_click();
}

TEST_F(ingame_ui_battle, pause_stops_the_game_and_resume_lets_it_run_again) {
  start({0, 0, 0});
  press(t, "/HUD/statebar/pause_button");
  EXPECT_EQ(t.w.time.time_scale, 0);
  EXPECT_TRUE(shown("/HUD/PausePanel"));
  EXPECT_EQ(count_lines(t, interstitial_line), 1);
  const double paused_at = t.w.time.precise_time();
  // Twenty frames run while the clock stands still. At scale 0 each adds nothing, so the two times
  // can be compared exactly.
  t.frames(20);
  EXPECT_EQ(t.w.time.precise_time(), paused_at);

  press(t, "/HUD/PausePanel/resume_button");
  EXPECT_EQ(t.w.time.time_scale, 1);
  EXPECT_FALSE(shown("/HUD/PausePanel"));
  t.frames(5);
  EXPECT_GT(t.w.time.precise_time(), paused_at);
  EXPECT_EQ(t.w.scene_name(), "test");
}

TEST_F(ingame_ui_battle, quitting_goes_to_the_menu_unpaid) {
  struct row {
    const char* name;
    bool from_pause;
    long interstitials;
  };
  // Both ways end with one interstitial. Opening the pause menu already shows one, so its quit
  // button must add none, while a direct Quit() brings its own.
  for (const row& r : {row{"pause menu quit", true, 1}, row{"score screen quit", false, 1}}) {
    SCOPED_TRACE(r.name);
    test_world fresh;
    fresh.store->set_int(store_key::money, 40);
    set_launch({0, 0, 0});
    add_physics(fresh.w);
    fresh.w.load_scene_now("test");
    fresh.w.step(0.02);
    if (r.from_pause) {
      press(fresh, "/HUD/statebar/pause_button");
      fresh.w.find("/HUD/PausePanel/quit_button")->get_component<ui_button>()->on_click();
    } else {
      fresh.w.find_component<ingame_ui>()->Quit();
    }
    // The scene change is looked for after a further frame, not right after the button or Quit()
    // returns.
    fresh.w.step(0.02);
    EXPECT_EQ(fresh.w.scene_name(), "loading");
    EXPECT_EQ(loading::levelname, "mainbar");
    // Pausing set the scale to 0; leaving has to put it back, or the next scene would stand still.
    EXPECT_EQ(fresh.w.time.time_scale, 1);
    EXPECT_EQ(count_lines(fresh, interstitial_line), r.interstitials);
    EXPECT_EQ(fresh.store->get_int(store_key::money), 40);
  }
}

}  // namespace
}  // namespace af
