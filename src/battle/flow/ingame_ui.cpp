/*
 * Runs one battle from its HUD component. At the start it sizes the battle from the launch
 * parameters in loading, has the aircraft and the first wave spawned, and then clears the
 * class-wide counters. Each frame it compares enemy_killed and player_dead with the totals, calls
 * for the last wave and ends the battle through battle_end. That starts show_score, which pays the
 * reward, reveals the score rows on a timer and returns to the menu through loading. With help set
 * there are no spawns and no end rules, just the kill count and the gauges.
 */
#include "battle/flow/ingame_ui.h"

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "battle/flow/battle_reward.h"
#include "battle/flow/born_enemy.h"
#include "battle/flow/loading.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_label.h"
#include "presentation/cam_sys.h"
#include "services/AndroidTool.h"

namespace af {

namespace {
constexpr const char* menu_scene = "mainbar";
constexpr const char* won_title = "任务成功!";
constexpr const char* lost_title = "任务失败!";

// Enemy count by mission: a steep start over the first missions, then slow growth.
constexpr int first_mission_total = 2;
constexpr int early_missions_until = 5;
constexpr float early_divisor = 1.9f;
constexpr float early_base = 3;
constexpr float late_divisor = 8.9f;
constexpr float late_base = 6;
constexpr float boss_per_stage = 0.4f;
constexpr float boss_base = 2;
constexpr float first_wave_share = 0.35f;

// Score screen timing, in game time: 8 seconds from the end of the battle to the hand-over.
constexpr float result_seconds = 2;
constexpr float row_seconds = 0.3f;
constexpr float reward_shown_seconds = 2.5f;
constexpr float closed_seconds = 2;

// Each reference read once: the gauges run every frame.
void show(const object_ref& o, bool on) {
  // An unset reference is passed over, so a scene may leave parts out. set_active is called on a
  // change alone.
  scene_object* shown = o.get();
  if (shown && shown->active_self() != on) shown->set_active(on);
}

void set_text(const ref<ui_label>& label, std::string text) {
  if (label) label->text = std::move(text);
}

// The fraction becomes the bar's x scale; y and z keep the scene's values.
void set_fill(const object_ref& bar, float fraction) {
  scene_object* filled = bar.get();
  if (!filled) return;
  vec3 s = filled->local_scale();
  // Most gauges stay full for seconds: no new transform for an unchanged bar.
  if (s.x == fraction) return;
  s.x = fraction;
  filled->set_local_scale(s);
}

// A reload gauge: full when ready; without the weapon empty and marked as not ready.
template <class W>
void reload_gauge(const ref<W>& weapon, float W::*reload_max, float W::*reload,
                  const object_ref& bar, const object_ref& marker) {
  const W* fitted = weapon.get();
  if (!fitted) {
    set_fill(bar, 0);
    show(marker, true);
    return;
  }
  const W& w = *fitted;
  // The reload value is what is left to wait: with a maximum of 4 and 1 to go the bar stands at (4
  // - 1) / 4 = 0.75. At 0 it is full and the marker goes off.
  set_fill(bar, (w.*reload_max - w.*reload) / (w.*reload_max));
  show(marker, w.*reload > 0);
}
}  // namespace

// The registered names are strings of their own: renaming a member leaves its string as it was.
// The static counters are not registered.
void ingame_ui::describe(describer<ingame_ui>& d) {
  d.field("music", &ingame_ui::music)
      .field("help", &ingame_ui::help)
      .field("ui_sound", &ingame_ui::ui_sound)
      .field("win_sound", &ingame_ui::win_sound)
      .field("lose_sound", &ingame_ui::lose_sound)
      .field("mission_com_uilabel", &ingame_ui::mission_com_uilabel)
      .field("killed", &ingame_ui::killed)
      .field("killed_uilabel", &ingame_ui::killed_uilabel)
      .field("reward", &ingame_ui::reward)
      .field("coin", &ingame_ui::coin)
      .field("reward_uilabel", &ingame_ui::reward_uilabel)
      .field("finalbar", &ingame_ui::finalbar)
      .field("statebar", &ingame_ui::statebar)
      .field("battleend", &ingame_ui::battleend)
      .field("lastwave", &ingame_ui::lastwave)
      .field("born_enemy", &ingame_ui::born_enemy)
      .field("total_enemy", &ingame_ui::total_enemy)
      .field("first_wave", &ingame_ui::first_wave)
      .field("machinegun_bar", &ingame_ui::machinegun_bar)
      .field("machinegun_no", &ingame_ui::machinegun_no)
      .field("shootgun_bar", &ingame_ui::shootgun_bar)
      .field("shootgun_no", &ingame_ui::shootgun_no)
      .field("sniper_bar", &ingame_ui::sniper_bar)
      .field("sniper_no", &ingame_ui::sniper_no)
      .field("missile_bar", &ingame_ui::missile_bar)
      .field("missile_no", &ingame_ui::missile_no)
      .field("energy_bar", &ingame_ui::energy_bar)
      .field("energy_no", &ingame_ui::energy_no)
      .field("mission_uilabel", &ingame_ui::mission_uilabel)
      .field("cam_sys", &ingame_ui::cam_sys)
      .field("player", &ingame_ui::player)
      .field("grounp0", &ingame_ui::grounp0)
      .field("PausePanel", &ingame_ui::PausePanel)
      .method("battle_end", &ingame_ui::battle_end)
      .method("show_score", &ingame_ui::show_score)
      .method("ui_quit", &ingame_ui::ui_quit)
      .method("ui_Resume", &ingame_ui::ui_Resume)
      .method("ui_Quitt", &ingame_ui::ui_Quitt)
      .method("Quit", &ingame_ui::Quit);
}

// --- battle start ---------------------------------------------------------------------------

void ingame_ui::start() {
  // The order matters: the spawns need the counts, and reset_counters copies total_enemy into
  // battle_total after start_first_wave may have cut it to 1.
  count_enemies();
  if (!help) {
    bring_in_player();
    start_first_wave();
  }
  reset_counters();
}

// Fractions are dropped. Mission 1 gives 1 / 1.9 + 3 = 3.5, so 3 enemies; mission 5 gives 5;
// mission 6 gives 6 / 8.9 + 6 = 6.7, so 6. A mission below 1 keeps the fixed 2.
void ingame_ui::count_enemies() {
  const int m = loading::select_mission;
  const float mf = static_cast<float>(m);
  int total = first_mission_total;
  if (m >= 1 && m <= early_missions_until)
    total = static_cast<int>(mf / early_divisor + early_base);
  else if (m > early_missions_until)
    total = static_cast<int>(mf / late_divisor + late_base);
  // A boss battle adds to the count already cut to a whole number: 6 enemies in stage 2 become 6 +
  // 2 * 0.4 + 2 = 8.8, so 8.
  if (loading::bosstype >= 1)
    total =
        static_cast<int>(static_cast<float>(total) +
                         (static_cast<float>(loading::select_stage) * boss_per_stage + boss_base));
  total_enemy = total;
  // Also rounded down: 8 enemies give a first wave of 2, and 2 enemies give 0. With 0 the last
  // wave is due the first time wave_and_end_rules runs, and it brings in the whole total.
  first_wave = static_cast<int>(static_cast<float>(total) * first_wave_share);
}

void ingame_ui::bring_in_player() {
  if (!born_enemy) return;
  scene_object* plane = born_enemy->born_player();
  if (!plane) return;
  player = plane;
  if (grounp0) plane->set_parent(grounp0.get());
  if (!cam_sys) return;
  // findplayer resumes next frame and keeps the aircraft set here, its AI being off.
  cam_sys->start_routine(cam_sys->findplayer(0));
  // These three belong together. update holds back the end rules and the gauges until cam_sys has
  // a plane_sys, so a battle without these lines would show its kill count and nothing more.
  cam_sys->player = plane;
  cam_sys->plane_sys = plane->get_component<af::plane_sys>();
  cam_sys->ai_sys = plane->get_component<af::ai_sys>();
}

void ingame_ui::start_first_wave() {
  if (!born_enemy) return;
  if (loading::acefight) {
    // An ace fight is won by a single kill, whatever count_enemies worked out. first_wave keeps
    // its computed value, which is harmless to the spawns because wave_and_end_rules asks for no
    // last wave here.
    total_enemy = 1;
    start_routine(born_enemy->born_first_wave(1));
  } else {
    start_routine(born_enemy->born_first_wave(first_wave));
  }
}

// The statics outlive the scene: without this a second battle would begin with the kills, the
// death and the result of the one before.
void ingame_ui::reset_counters() {
  battleend = false;
  lastwave = false;
  player_dead = false;
  enemy_killed = 0;
  battle_result = "none";
  battle_total = total_enemy;
  battle_reward = 0;
}

// --- every frame ------------------------------------------------------------------------------

void ingame_ui::update() {
  show_kill_count();
  // gauges dereferences both references without a test of its own, so this check has to stay ahead
  // of it.
  if (!cam_sys || !cam_sys->plane_sys) return;
  if (!help) wave_and_end_rules();
  gauges();
}

void ingame_ui::show_kill_count() {
  // The shown counts begin at -1, so the first call writes the label even at 0 kills.
  if (enemy_killed == shown_killed_ && total_enemy == shown_total_) return;
  shown_killed_ = enemy_killed;
  shown_total_ = total_enemy;
  set_text(mission_uilabel, std::to_string(enemy_killed) + " / " + std::to_string(total_enemy));
}

void ingame_ui::wave_and_end_rules() {
  // lastwave makes this a one-time step. With 8 enemies and a first wave of 2, the second kill
  // calls for the remaining 8 - 2 = 6.
  if (enemy_killed >= first_wave && !lastwave) {
    if (!loading::acefight && born_enemy)
      start_routine(born_enemy->born_last_wave(total_enemy - enemy_killed));
    lastwave = true;
  }
  // Victory first: a last kill and the player's crash in one frame count as a win.
  if (enemy_killed >= total_enemy && !battleend) battle_end(true);
  if (player_dead && !battleend) battle_end(false);
}

// Heat and energy are stored as amounts used up, so they are subtracted from their maximum: a cold
// gun and an unspent boost show full bars. Without a machine gun its bar and marker stay as they
// are, unlike the reload gauges, which go empty.
void ingame_ui::gauges() {
  const plane_sys& plane = *cam_sys->plane_sys;
  const machinegun_sys* gun = plane.machinegun_sys.get();
  if (gun)
    set_fill(machinegun_bar, (gun->machinegun_overheat_max - gun->machinegun_overheat_count) /
                                 gun->machinegun_overheat_max);
  set_fill(energy_bar, (plane.plane_enegy_max - plane.plane_enegy) / plane.plane_enegy_max);
  if (gun) show(machinegun_no, gun->machinegun_overheat);
  reload_gauge(plane.sniper_sys, &sniper_sys::sniper_reload_max, &sniper_sys::sniper_reload,
               sniper_bar, sniper_no);
  reload_gauge(plane.shootgun_sys, &shootgun_sys::shootgun_reload_max,
               &shootgun_sys::shootgun_reload, shootgun_bar, shootgun_no);
  reload_gauge(plane.missile_con, &missile_con::missile_reload_max, &missile_con::missile_reload,
               missile_bar, missile_no);
  show(energy_no, plane.plane_out_enegy);
}

// --- end of battle ------------------------------------------------------------------------

void ingame_ui::battle_end(bool win) {
  // battle_end is also registered as a method, so it can be called from outside the rules. The
  // flag, set before the routine starts, keeps the score screen and its payment to one run per
  // battle.
  if (battleend) return;
  show(music, false);
  battleend = true;
  start_routine(show_score(win));
}

// The rows are hidden and their labels emptied first, so that each can appear in its turn below.
// Every wait runs in game time and stands still while the pause menu holds the time scale at 0.
routine ingame_ui::show_score(bool win) {
  if (cam_sys) show(cam_sys->guilayer, false);
  show(killed, false);
  set_text(killed_uilabel, "");
  show(reward, false);
  set_text(reward_uilabel, "");
  show(coin, false);
  if (win) {
    set_text(mission_com_uilabel, won_title);
    interstitial();
    world().audio.play_clip_at_point(win_sound, vec3(0));
    world().log.info("win");
  } else {
    set_text(mission_com_uilabel, lost_title);
    interstitial();
    world().log.info("lose");
    world().audio.play_clip_at_point(lose_sound, vec3(0));
  }
  // Paid ahead of the first wait, so leaving by a button during the score screen does not cost the
  // player the reward. The amount is kept for the label shown seconds later.
  const int paid = pay_reward(win);
  battle_result = win ? "win" : "lose";
  battle_reward = paid;
  show(statebar, false);
  co_await wait_seconds(result_seconds);

  interstitial();
  show(finalbar, true);
  world().log.info("endend");
  play(ui_sound);
  co_await wait_seconds(row_seconds);
  show(killed, true);
  play(ui_sound);
  co_await wait_seconds(row_seconds);
  set_text(killed_uilabel, std::to_string(enemy_killed));
  play(ui_sound);
  co_await wait_seconds(row_seconds);
  show(reward, true);
  play(ui_sound);
  co_await wait_seconds(row_seconds);
  show(coin, true);
  play(ui_sound);
  co_await wait_seconds(row_seconds);
  set_text(reward_uilabel, std::to_string(paid));
  play(ui_sound);
  co_await wait_seconds(reward_shown_seconds);
  show(finalbar, false);
  co_await wait_seconds(closed_seconds);
  loading::go_to(world(), menu_scene);
}

int ingame_ui::pay_reward(bool win) {
  // The stage, mission and boss type are read from loading again at the end, so they must not
  // change while the battle runs.
  return pay_battle_reward(*world().store, {win, loading::select_stage, loading::select_mission,
                                            loading::bosstype, enemy_killed});
}

void ingame_ui::play(const std::string& clip) { world().audio.play_clip_at_point(clip, vec3(0)); }

void ingame_ui::interstitial() { AndroidTool::single(world()).Ad2Func(); }

// --- pause menu ----------------------------------------------------------------------------

void ingame_ui::ui_quit() {
  interstitial();
  // A time scale of 0 is the whole pause; both ways out of the panel have to set it back to 1.
  world().time.time_scale = 0;
  show(PausePanel, true);
}

void ingame_ui::ui_Resume() {
  world().time.time_scale = 1;
  show(PausePanel, false);
}

void ingame_ui::ui_Quitt() {
  // Must come before the scene change: the hand-over scene waits 2 seconds of game time, which
  // would not pass at a scale of 0.
  world().time.time_scale = 1;
  show(PausePanel, false);
  loading::go_to(world(), menu_scene);
}

// Leaves the time scale alone, so it belongs on screens where time runs (the score screen):
// the hand-over waits in game time.
void ingame_ui::Quit() {
  interstitial();
  loading::go_to(world(), menu_scene);
}

}  // namespace af
