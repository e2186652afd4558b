/*
 * Creates the battle's and the hangar's aircraft by copying templates and then adjusting the
 * copies. The player's copy gets its stats multiplied by stored upgrade levels, and the hangar's
 * copy is stopped, muted and replaced on each call. Enemies come from two delayed waves that share
 * one spawning routine; the islastwave flag tells it whether the final slot may hold a boss.
 * Mission, stage and boss type are read from loading while spawning.
 */
#include "battle/flow/born_enemy.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "battle/ai/ai_sys.h"
#include "battle/ai/target_board.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/trail_renderer.h"
#include "platform/store/progress_store.h"
#include "presentation/bianjie.h"

namespace af {

namespace {
constexpr vec3 player_position{0, 140, -100};
constexpr vec3 hangar_position{0, 1, 0};
constexpr vec3 hangar_scale{2, 2, 2};

constexpr float first_wave_delay = 1;
constexpr float last_wave_delay = 2;
constexpr float spawn_interval = 3;
constexpr float spawn_altitude = 140;
constexpr float spawn_altitude_spread = 40;
constexpr int spawn_x_min = -120, spawn_x_end = 120;  // the end is excluded
constexpr int spawn_z_min = -200, spawn_z_end = 100;

// Enemy types by mission: the first missions draw from fixed bands, later ones climb with M.
constexpr int first_band_mission = 2;
constexpr int second_band_mission = 4;
constexpr int banded_until = 6;
constexpr float mission_scale = 55.1f;
constexpr float type_spread = 2;

struct boss_boost {
  float hp;
  float scale;
};
// For bosstype 1 and 2.
constexpr boss_boost boss_by_type[] = {{1.8f, 1.2f}, {2.5f, 1.4f}};

// (level × k + 1) per stat, in the order of the upgrade table.
struct float_upgrade {
  const char* suffix;
  float k;
  float plane_sys::*stat;
};
constexpr float_upgrade damage_upgrades[] = {
    {"mg", 0.025f, &plane_sys::machinegun_damage},
    {"sg", 0.025f, &plane_sys::shootgun_damage},
    {"sn", 0.025f, &plane_sys::sniper_damage},
    {"missile", 0.025f, &plane_sys::missile_damage},
};
constexpr const char* armour_suffix = "armor";
constexpr float armour_k = 0.025f;
constexpr float_upgrade flight_upgrades[] = {
    {"speed", 0.018f, &plane_sys::plane_speed},
    {"energy", 0.015f, &plane_sys::plane_enegy_max},
};

// Turns a stored upgrade level into a factor: level 4 with k 0.025 gives 1.1, and level 0 leaves
// the stat unchanged.
float multiplier(const progress_store& store, int plane, const char* suffix, float k) {
  return static_cast<float>(store.get_int(upgrade_key(plane, suffix))) * k + 1;
}

// Gives nullptr for an index out of range as well as for an empty slot, so callers need one test
// before dereferencing. The pointer leads into the list and holds only while the list is not
// changed.
const object_ref* entry(const std::vector<object_ref>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return nullptr;
  return &list[index];
}
}  // namespace

void born_enemy::describe(describer<born_enemy>& d) {
  d.field("enemy_all", &born_enemy::enemy_all)
      .field("boss_all", &born_enemy::boss_all)
      .field("cur_plane", &born_enemy::cur_plane)
      .field("player_all", &born_enemy::player_all)
      .field("plane_org", &born_enemy::plane_org)
      .field("islastwave", &born_enemy::islastwave)
      .field("bianjie", &born_enemy::bianjie)
      .method("born_first_wave", &born_enemy::born_first_wave)
      .method("born_last_wave", &born_enemy::born_last_wave)
      .method("born_enemy1", &born_enemy::born_enemy1);
}

void born_enemy::start() { islastwave = false; }

// --- the player's aircraft ------------------------------------------------------------

scene_object* born_enemy::born_player() {
  const object_ref* tmpl = entry(player_all, loading::flown_plane());
  if (!tmpl) {
    world().log.error("no player aircraft " + std::to_string(loading::flown_plane()) + " (there are " +
                      std::to_string(player_all.size()) + ")");
    return nullptr;
  }
  scene_object* plane = world().instantiate(**tmpl, player_position, object().rotation());
  target_board::note_change(world());
  // Must come before the copy's own start, which fills the hit points from max_hp; a later change
  // would raise the maximum but not the current hit points.
  apply_upgrades(*plane);
  auto* flight = plane->get_component<plane_sys>();
  if (flight) flight->setup_main_player();
  // The AI writes the same command fields as the player's controls, so it must not run on this
  // aircraft.
  if (auto* pilot = plane->get_component<ai_sys>()) pilot->set_enabled(false);
  if (bianjie) bianjie->player = plane;
  if (flight) {
    char line[96];
    std::snprintf(line, sizeof line, "player aircraft %d, machine gun damage %g", loading::flown_plane(),
                  static_cast<double>(flight->machinegun_damage));
    world().log.info(line);
  }
  return plane;
}

// Multiplies the stats in place, so it may run only once per copy; a second call would compound
// the upgrades.
void born_enemy::apply_upgrades(scene_object& plane) const {
  const progress_store& store = *world().store;
  const int id = loading::flown_plane();
  auto* flight = plane.get_component<plane_sys>();
  if (flight)
    for (const float_upgrade& u : damage_upgrades)
      flight->*u.stat *= multiplier(store, id, u.suffix, u.k);
  // Hit points stay whole: 100 at armour level 3 becomes 107.5 and is cut to 107.
  if (auto* health = plane.get_component<plane_info>())
    health->max_hp = truncate_to_int(static_cast<float>(health->max_hp) *
                                     multiplier(store, id, armour_suffix, armour_k));
  if (flight)
    for (const float_upgrade& u : flight_upgrades)
      flight->*u.stat *= multiplier(store, id, u.suffix, u.k);
}

// --- the hangar -------------------------------------------------------------------------

plane_sys* born_enemy::born_plane(int id_in) {
  // The old aircraft goes before the new id is checked, so an unknown id leaves the hangar empty
  // and returns nullptr.
  if (cur_plane) world().destroy(cur_plane.get());
  const object_ref* tmpl = entry(player_all, id_in);
  if (!tmpl) return nullptr;
  scene_object* plane = world().instantiate(**tmpl, hangar_position, object().rotation());
  target_board::note_change(world());
  cur_plane = plane;
  plane->set_local_scale(hangar_scale);
  auto* flight = plane->get_component<plane_sys>();
  if (flight) flight->stop = true;
  if (auto* pilot = plane->get_component<ai_sys>()) pilot->set_enabled(false);
  // The guns store whole damage, so 12.8 becomes 12. The values are the template's own, as
  // apply_upgrades is not called on this path.
  if (flight && flight->machinegun_sys) {
    flight->machinegun_sys->start();
    flight->machinegun_sys->machinegun_damage = static_cast<int>(flight->machinegun_damage);
  }
  if (flight && flight->shootgun_sys) {
    flight->shootgun_sys->start();
    flight->shootgun_sys->shootgun_damage = static_cast<int>(flight->shootgun_damage);
  }
  if (flight && flight->sniper_sys) {
    flight->sniper_sys->start();
    flight->sniper_sys->sniper_damage = static_cast<int>(flight->sniper_damage);
  }
  for (audio_source* sound : plane->get_components_in_children<audio_source>(true))
    sound->volume = 0;
  if (plane_org) {
    plane->set_rotation(plane_org->rotation());
    plane->set_parent(plane_org.get());
    target_board::note_change(world());
  }
  for (trail_renderer* trail : plane->get_components_in_children<trail_renderer>(true))
    trail->set_enabled(false);
  return flight;
}

// --- the waves ----------------------------------------------------------------------------

// Run by the HUD; the spawn itself belongs to the spawner.
routine born_enemy::born_first_wave(int count_in) {
  // The HUD runs this routine, so the spawner may be destroyed during the wait. The handle shows
  // that afterwards, and members are reached only through it.
  ref<born_enemy> self(this);
  co_await wait_seconds(first_wave_delay);
  if (self) self->start_routine(self->born_enemy1(count_in));
}

routine born_enemy::born_last_wave(int count_in) {
  ref<born_enemy> self(this);
  co_await wait_seconds(last_wave_delay);
  if (!self) co_return;
  // born_enemy1 reads this flag on every pass, so the first wave has to be done spawning by now,
  // or its final slot would count as a boss slot too.
  self->islastwave = true;
  self->start_routine(self->born_enemy1(count_in));
}

// Missions 0 and 1 give type 0, missions 2 and 3 give types 0 to 2, and missions 4 and 5 give
// types 1 to 3, since the end of an integer range is excluded.
int born_enemy::enemy_type(int m, int n) {
  int t = 0;
  if (m < first_band_mission)
    t = 0;
  else if (m < second_band_mission)
    t = world().random.range(0, 3);
  else if (m < banded_until)
    t = world().random.range(1, 4);
  else {
    // With 10 templates, mission 20 gives a base of about 4.63, so the draw falls between 4.63 and
    // 6.63 and yields type 4, 5 or 6. Mission 50 starts above 10 and is clamped to 9.
    const float base = static_cast<float>(m) / mission_scale * static_cast<float>(n) + 1;
    t = static_cast<int>(world().random.range(base, base + type_spread));
  }
  // The inner max keeps the upper bound at 0 when there are no templates, because std::clamp needs
  // its bounds in order; entry then rejects index 0.
  return std::clamp(t, 0, std::max(n - 1, 0));
}

routine born_enemy::born_enemy1(int count_in) {
  const int m = loading::select_mission;
  const int n = static_cast<int>(enemy_all.size());
  // The wait follows every slot, even one without a template and the last one, so a wave of 5 runs
  // for 15 seconds.
  for (int i = 0; i < count_in; ++i) {
    const int t = enemy_type(m, n);
    const bool boss_slot = islastwave && i == count_in - 1;
    // When this falls back to an ordinary enemy, that aircraft still goes through strengthen_boss
    // and gets the boss's hit points and size.
    const object_ref* boss =
        boss_slot && loading::bosstype >= 1 ? entry(boss_all, loading::select_stage) : nullptr;
    // A stage without its boss template still gets its last aircraft, or the battle never ends.
    const object_ref* tmpl = boss ? boss : entry(enemy_all, t);
    const float x = static_cast<float>(world().random.range(spawn_x_min, spawn_x_end));
    const float r = world().random.value();
    const float z = static_cast<float>(world().random.range(spawn_z_min, spawn_z_end));
    // Altitude runs from 140 to 180, so enemies never appear below the player's starting height.
    const vec3 position(x, spawn_altitude + spawn_altitude_spread * r, z);
    if (tmpl) {
      scene_object* plane = world().instantiate(**tmpl, position, object().rotation(), &object());
      target_board::note_change(world());
      // Before the copy's own start, which fills its hit points from max_hp.
      if (boss_slot) strengthen_boss(*plane);
    }
    co_await wait_seconds(spawn_interval);
  }
}

void born_enemy::strengthen_boss(scene_object& boss) const {
  const int type = loading::bosstype;
  // Type 0 in an ordinary last wave ends here, and the check also keeps the table index in bounds.
  if (type < 1 || type > static_cast<int>(std::size(boss_by_type))) return;
  const boss_boost& b = boss_by_type[type - 1];
  // For type 2, 200 hit points become 500. The scale below replaces the template's own scale
  // instead of multiplying it.
  if (auto* health = boss.get_component<plane_info>())
    health->max_hp = static_cast<int>(static_cast<float>(health->max_hp) * b.hp);
  boss.set_local_scale(vec3(b.scale));
}

}  // namespace af
