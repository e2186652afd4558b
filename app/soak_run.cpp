#include "soak_run.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "game_app.h"
#include "launch_check.h"
#include "resident_memory.h"

namespace af {

namespace {
constexpr const char* splash_scene = "logo";
constexpr const char* menu_scene = "mainbar";
constexpr const char* battle_scene = "test";
constexpr int ace_one_in = 6;  // one sortie in six is an ace duel
// A sortie still undecided after this much time (the autopilot circling a last enemy that
// never comes into reach) is left through the menu, as a player would quit it.
constexpr double default_sortie_cap_seconds = 600;
// The menu settles into its steady scenery within its first second.
constexpr double settle_seconds = 1;
// Templates, the allocator's pools and the sanitizer's quarantine fill up over the first
// sorties; memory is compared from the end of these on.
constexpr int warm_up_sorties = 5;
constexpr double resident_margin_fraction = 0.10;
constexpr std::int64_t resident_margin_kib = 16 * 1024;
constexpr std::size_t max_reported_failures = 10;

void step_for(world& w, double dt, double seconds) {
  const double until = w.time.precise_real_time() + seconds;
  while (w.time.precise_real_time() < until) w.step(dt);
}

nlohmann::ordered_json census_json(const scene_census& c) {
  return {{"objects", c.objects},
          {"components", c.components},
          {"timers", c.timers},
          {"routines", c.routines}};
}

// Back from a battle the menu may show a panel, the aircraft flown and scenery of its own
// choice; loaded afresh with the same launch parameters and random draws it holds what it held
// before the first sortie.
scene_census fresh_menu(world& w, const launch_options& o) {
  loading::reset_launch_parameters();
  w.random.reseed(o.seed);
  w.load_scene_now(menu_scene);
  step_for(w, o.dt, settle_seconds);
  return census_of(w);
}

// Launched as the menu's mission pick or ace button launches it; true when it came back to
// the menu by itself within the cap.
bool fly(world& w, const soak_pick& p, double dt, double cap_seconds) {
  loading::reset_launch_parameters();
  launch_options o;
  o.mission = p.mission;
  o.ace = p.ace;
  o.plane = p.plane;
  apply_launch_parameters(o);
  w.random.reseed(p.seed);
  w.load_scene_now(battle_scene);
  const double until = w.time.precise_real_time() + cap_seconds;
  while (w.scene_name() != menu_scene) {
    if (w.time.precise_real_time() >= until) {
      w.load_scene_now(menu_scene);
      return false;
    }
    w.step(dt);
  }
  return true;
}
}  // namespace

soak_pick pick_sortie(random_source& picks, int plane_count) {
  soak_pick p;
  p.mission = picks.range(0, mission_limit);
  p.ace = picks.range(0, ace_one_in) == 0;
  p.plane = picks.range(0, plane_count);
  p.seed = picks.next_bits();
  return p;
}

scene_census census_of(const world& w) {
  return {w.object_count(), w.component_count(), w.timer_count(), w.routine_count()};
}

bool resident_memory_grew(std::int64_t warm_kib, std::int64_t last_kib) {
  const auto allowed =
      static_cast<std::int64_t>(static_cast<double>(warm_kib) * (1 + resident_margin_fraction)) +
      resident_margin_kib;
  return last_kib > allowed;
}

int run_soak(world& w, const launch_options& o) {
  const double cap = o.seconds.value_or(default_sortie_cap_seconds);
  const int planes = player_aircraft_count(w.content_dir());
  random_source picks(o.seed);
  // As at every start: the splash brings in what lives for the whole run (the host's bridge).
  w.load_scene_now(splash_scene);
  step_for(w, o.dt, settle_seconds);
  const scene_census baseline = fresh_menu(w, o);
  std::vector<std::string> failures;
  std::int64_t rss_first = 0, rss_warm = 0, rss_last = 0;
  for (int i = 0; i < o.soak; ++i) {
    const soak_pick p = pick_sortie(picks, planes);
    const double started = w.time.precise_real_time();
    const bool finished = fly(w, p, o.dt, cap);
    nlohmann::ordered_json line = {{"sortie", i},
                                   {"mission", p.mission},
                                   {"ace", p.ace},
                                   {"plane", p.plane},
                                   {"seed", p.seed},
                                   {"result", ingame_ui::battle_result},
                                   {"kills", ingame_ui::enemy_killed},
                                   {"seconds", w.time.precise_real_time() - started},
                                   {"capped", !finished}};
    const scene_census now = fresh_menu(w, o);
    rss_last = resident_kib();
    if (i == 0) rss_first = rss_last;
    if (i < warm_up_sorties) rss_warm = rss_last;
    line.update(census_json(now));
    line["rss_kib"] = rss_last;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    if (now != baseline && failures.size() < max_reported_failures)
      failures.push_back("sortie " + std::to_string(i) + " left the menu scene at " +
                         census_json(now).dump() + ", not " + census_json(baseline).dump());
  }
  const bool judged = o.soak > warm_up_sorties;
  if (judged && resident_memory_grew(rss_warm, rss_last))
    failures.push_back("resident memory grew from " + std::to_string(rss_warm) +
                       " KiB after the warm-up to " + std::to_string(rss_last) + " KiB");
  nlohmann::ordered_json verdict = {{"soak", failures.empty() ? "pass" : "fail"},
                                    {"sorties", o.soak},
                                    {"seed", o.seed},
                                    {"baseline", census_json(baseline)},
                                    {"rss_kib_first", rss_first},
                                    {"rss_kib_warm", judged ? rss_warm : rss_last},
                                    {"rss_kib_last", rss_last},
                                    {"failures", failures}};
  std::printf("%s\n", verdict.dump().c_str());
  return failures.empty() ? 0 : 1;
}

}  // namespace af
