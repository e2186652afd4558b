/*
 * Runs the spawner on a test world and looks at the aircraft it makes: timed waves of enemies, the
 * boss, the player's plane with its bought upgrades, and the hangar's display plane. A test fills
 * the spawner's template lists, sets the launch parameters in loading, then starts a wave routine
 * or calls born_player or born_plane. Waves pass on the world's own clock, so each step places the
 * check just before or just after a spawn is due. Launch parameters outlive a world and must be
 * set before the call that reads them. Upgrades come from the world's store.
 */
#include "battle/flow/born_enemy.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "battle/aircraft/aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "progress/store_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/render/trail_renderer.h"
#include "presentation/bianjie.h"
#include "test_world.h"

namespace af {
namespace {

struct born_enemy_test : ::testing::Test {
  void SetUp() override {
    // The launch parameters are shared by all tests in the process, so a stage or boss type left
    // by another test would change which template a wave picks.
    loading::reset_launch_parameters();
    spawner_object = t.w.create_object("spawner");
    spawner = spawner_object->add_component<born_enemy>();
  }
  void TearDown() override { loading::reset_launch_parameters(); }

  // Bare named objects: enough to see which template a wave picked.
  void use_marker_templates(int n) {
    for (int i = 0; i < n; ++i) {
      // markers owns these templates and the spawner's list is handed a plain pointer, so they
      // must stay in markers as long as a wave can still pick from the list.
      markers.push_back(std::make_unique<scene_object>("type_" + std::to_string(i), nullptr));
      spawner->enemy_all.push_back(markers.back().get());
    }
  }
  void use_content(std::vector<object_ref>& list, const std::string& prefix, int n) {
    // Prefix and index form the name, so "enemy_" with n 10 asks for enemy_0 to enemy_9. These
    // templates come from the world's content and carry components such as plane_info, which the
    // bare markers lack.
    for (int i = 0; i < n; ++i) list.push_back(&t.w.template_named(prefix + std::to_string(i)));
  }
  std::vector<scene_object*> spawned() const {
    // The result is a copy of the child list without destroyed planes. Callers may therefore
    // destroy planes while looping over it, and may read its order as the order of spawning.
    std::vector<scene_object*> out;
    for (scene_object* c : spawner_object->children())
      if (!c->destroyed()) out.push_back(c);
    return out;
  }

  test_world t;
  scene_object* spawner_object = nullptr;
  born_enemy* spawner = nullptr;
  std::vector<std::unique_ptr<scene_object>> markers;
};

TEST_F(born_enemy_test, a_wave_of_nothing_creates_nothing_and_ends_at_once) {
  use_marker_templates(3);
  spawner->start_routine(spawner->born_enemy1(0));
  // Checked before any step: with a count of 0 the routine has to finish inside start_routine, not
  // after a first wait.
  EXPECT_EQ(t.w.routine_count(), 0u);
  t.step(1);
  EXPECT_TRUE(spawned().empty());
}

TEST_F(born_enemy_test, enemy_types_follow_the_mission) {
  struct row {
    int mission, n;
    std::set<int> types;
  };
  // With n 10 the possible types move up with the mission, three at a time, until type 9 alone is
  // left at missions 45 and 71. With n 1 the answer is type 0 even at mission 30.
  const row rows[] = {
      {0, 10, {0}},       {1, 10, {0}},       {2, 10, {0, 1, 2}}, {3, 10, {0, 1, 2}},
      {4, 10, {1, 2, 3}}, {5, 10, {1, 2, 3}}, {6, 10, {2, 3, 4}}, {30, 10, {6, 7, 8}},
      {45, 10, {9}},      {71, 10, {9}},      {30, 1, {0}},       {5, 1, {0}},
  };
  for (const row& r : rows) {
    std::set<int> seen;
    // The type is drawn at random, so one call proves little. If three types are equally likely,
    // the chance that 300 draws miss one of them is about 3 x (2/3)^300, practically nil; a type
    // outside the set would show up as well.
    for (int i = 0; i < 300; ++i) seen.insert(spawner->enemy_type(r.mission, r.n));
    EXPECT_EQ(seen, r.types) << "mission " << r.mission << ", n " << r.n;
  }
}

TEST_F(born_enemy_test, a_wave_spawns_one_aircraft_every_three_seconds_under_the_spawner) {
  use_marker_templates(10);
  // Mission 1 can give type 0 alone, as the table above shows, which makes the names of the
  // spawned planes predictable.
  loading::select_mission = 1;
  spawner->start_routine(spawner->born_enemy1(3));
  // The first aircraft appears within start_routine. The next are due at 3 and 6 seconds, and the
  // steps look at 2.9, 3.1 and 6.1.
  EXPECT_EQ(spawned().size(), 1u);
  t.step(2.9);
  EXPECT_EQ(spawned().size(), 1u);
  t.step(0.2);
  EXPECT_EQ(spawned().size(), 2u);
  t.step(3);
  ASSERT_EQ(spawned().size(), 3u);
  for (scene_object* plane : spawned()) {
    EXPECT_EQ(plane->name(), "type_0");
    vec3 p = plane->position();
    EXPECT_GE(p.x, -120);
    EXPECT_LE(p.x, 119);
    EXPECT_GE(p.y, 140);
    EXPECT_LE(p.y, 180);
    EXPECT_GE(p.z, -200);
    EXPECT_LE(p.z, 99);
  }
  // At 9.2 seconds, more than one interval after the third aircraft, the routine has to be gone
  // and not wait for a fourth.
  t.step(3.1);
  EXPECT_EQ(t.w.routine_count(), 0u);
}

// Which aircraft comes last in a wave, by wave and boss type, in stage 2.
TEST_F(born_enemy_test, the_boss_closes_the_last_wave_of_a_boss_mission) {
  add_physics(t.w);
  use_content(spawner->enemy_all, "enemy_", 10);
  use_content(spawner->boss_all, "boss_", 6);
  struct row {
    bool last_wave;
    int bosstype;
    std::string name;
    float hp_factor;
    float scale;
  };
  // Both boss types take boss_2, the entry for stage 2, and differ in hit points and size. Without
  // a boss type, or in a first wave, an ordinary enemy comes with its template's values.
  const row rows[] = {
      {true, 1, "boss_2", 1.8f, 1.2f},
      {true, 2, "boss_2", 2.5f, 1.4f},
      {true, 0, "enemy_", 1, 1},
      {false, 1, "enemy_", 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("bosstype " + std::to_string(r.bosstype) + (r.last_wave ? " last" : " first"));
    // The rows share one world, so the planes of the row before must go or the check for exactly
    // one plane would count them too.
    for (scene_object* old : spawned()) t.w.destroy(old);
    loading::select_stage = 2;
    loading::select_mission = 2 * 12 + 5;
    loading::bosstype = r.bosstype;
    // A last wave leaves this flag true, so it is cleared by hand before the next row.
    spawner->islastwave = false;
    spawner->start_routine(r.last_wave ? spawner->born_last_wave(1) : spawner->born_first_wave(1));
    // A last wave waits 2 seconds before its first aircraft and a first wave 1 second. The check
    // falls a tenth before that moment, and the next step goes a tenth past it.
    t.step(r.last_wave ? 1.9 : 0.9);
    EXPECT_TRUE(spawned().empty());
    EXPECT_FALSE(spawner->islastwave);
    t.step(0.2);
    EXPECT_EQ(spawner->islastwave, r.last_wave);
    ASSERT_EQ(spawned().size(), 1u);
    scene_object* plane = spawned().front();
    EXPECT_EQ(plane->name().rfind(r.name, 0), 0u) << plane->name();
    // The template is looked up by the spawned plane's own name, because an ordinary enemy's type
    // is random and its hit points are not known beforehand.
    const int template_hp = t.w.template_named(plane->name()).get_component<plane_info>()->max_hp;
    auto* health = plane->get_component<plane_info>();
    EXPECT_EQ(health->max_hp, static_cast<int>(static_cast<float>(template_hp) * r.hp_factor));
    EXPECT_FLOAT_EQ(plane->local_scale().x, r.scale);
    // The current hit points must be filled after the maximum is multiplied, or a boss would start
    // the fight with just its template's health.
    EXPECT_EQ(health->plane_hp, health->max_hp);
  }
}

TEST_F(born_enemy_test, in_a_last_wave_of_three_the_boss_comes_third) {
  use_marker_templates(10);
  for (int i = 0; i < 6; ++i) {
    markers.push_back(std::make_unique<scene_object>("boss_" + std::to_string(i), nullptr));
    spawner->boss_all.push_back(markers.back().get());
  }
  loading::select_stage = 2;
  loading::select_mission = 1;
  loading::bosstype = 1;
  spawner->start_routine(spawner->born_last_wave(3));
  // The aircraft are due at 2, 5 and 8 seconds: the wait of a last wave, then two intervals of 3.
  t.step(8.1);
  const std::vector<scene_object*> wave = spawned();
  ASSERT_EQ(wave.size(), 3u);
  EXPECT_EQ(wave[0]->name(), "type_0");
  EXPECT_EQ(wave[1]->name(), "type_0");
  EXPECT_EQ(wave[2]->name(), "boss_2");
  EXPECT_FLOAT_EQ(wave[0]->local_scale().x, 1);
  EXPECT_FLOAT_EQ(wave[1]->local_scale().x, 1);
  EXPECT_FLOAT_EQ(wave[2]->local_scale().x, 1.2f);
}

// A template built in code, with round numbers.
struct upgrade_template {
  upgrade_template() {
    flight = root->add_component<plane_sys>();
    health = root->add_component<plane_info>();
    root->add_component<ai_sys>();
    flight->plane_info = health;
    flight->machinegun_damage = 4;
    flight->shootgun_damage = 3;
    flight->sniper_damage = 40;
    flight->missile_damage = 20;
    flight->plane_speed = 20;
    flight->plane_enegy_max = 5;
    health->max_hp = 100;
  }
  // Owns the components that flight and health point to, so both pointers are good as long as this
  // object lives. As a member initializer it is ready before the constructor body adds components
  // to it.
  std::unique_ptr<scene_object> root = std::make_unique<scene_object>("upgrade_plane", nullptr);
  plane_sys* flight;
  plane_info* health;
};

TEST_F(born_enemy_test, the_player_flies_with_the_bought_upgrades_of_its_own_plane) {
  upgrade_template tmpl;
  spawner->player_all = {nullptr, nullptr, tmpl.root.get()};
  loading::plane_id = 2;
  // Plane 0 gets high levels in all its upgrades, so reading the keys of the wrong plane would
  // show up in the values below.
  for (std::string_view s : store_key::upgrade_suffixes) t.store->set_int(upgrade_key(0, s), 8);
  t.store->set_int(upgrade_key(2, "mg"), 4);
  t.store->set_int(upgrade_key(2, "sg"), 1);
  t.store->set_int(upgrade_key(2, "sn"), 2);
  t.store->set_int(upgrade_key(2, "missile"), 3);
  t.store->set_int(upgrade_key(2, "armor"), 8);
  t.store->set_int(upgrade_key(2, "speed"), 5);
  t.store->set_int(upgrade_key(2, "energy"), 2);

  scene_object* plane = spawner->born_player();
  ASSERT_NE(plane, nullptr);
  auto* flight = plane->get_component<plane_sys>();
  auto* health = plane->get_component<plane_info>();
  // Weapons and armour gain 2.5 percent a level: level 4 gives 1.1, level 1 gives 1.025, and
  // armour level 8 turns 100 hit points into 120.
  EXPECT_FLOAT_EQ(flight->machinegun_damage, 4 * 1.1f);
  EXPECT_FLOAT_EQ(flight->shootgun_damage, 3 * 1.025f);
  EXPECT_FLOAT_EQ(flight->sniper_damage, 40 * 1.05f);
  EXPECT_FLOAT_EQ(flight->missile_damage, 20 * 1.075f);
  EXPECT_EQ(health->max_hp, 120);
  EXPECT_EQ(health->plane_hp, 120);  // filled by setup_main_player
  // Level 5 adds 9 percent to the speed and level 2 adds 3 percent to the energy, less per level
  // than the weapons gain.
  EXPECT_FLOAT_EQ(flight->plane_speed, 20 * 1.09f);
  EXPECT_FLOAT_EQ(flight->plane_enegy_max, 5 * 1.03f);
  EXPECT_FALSE(plane->get_component<ai_sys>()->enabled());
  EXPECT_EQ(plane->position(), vec3(0, 140, -100));
  EXPECT_EQ(plane->parent(), nullptr);
}

TEST_F(born_enemy_test, the_boundary_warning_learns_of_the_new_player_aircraft) {
  upgrade_template tmpl;
  spawner->player_all = {tmpl.root.get()};
  loading::plane_id = 0;
  // The first call runs with no warning set and must still return a plane; the second has to pass
  // its own new plane on, not the earlier one.
  scene_object* plane = spawner->born_player();
  ASSERT_NE(plane, nullptr) << "none set: nothing to tell";
  auto* warning = t.w.create_object("warning")->add_component<bianjie>();
  spawner->bianjie = warning;
  plane = spawner->born_player();
  EXPECT_EQ(warning->player.get(), plane);
}

struct armour_case {
  const char* name;
  int level;
  int max_hp;  // from 100: 100 x (level x 0.025 + 1), truncated
};
// Googletest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const armour_case& c, std::ostream* os) { *os << c.name; }

class born_enemy_armour : public born_enemy_test,
                          public ::testing::WithParamInterface<armour_case> {};

TEST_P(born_enemy_armour, armour_multiplies_the_hit_points_and_truncates) {
  const armour_case& c = GetParam();
  upgrade_template tmpl;
  spawner->player_all = {tmpl.root.get()};
  loading::plane_id = 0;
  t.store->set_int(upgrade_key(0, "armor"), c.level);
  scene_object* plane = spawner->born_player();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->get_component<plane_info>()->max_hp, c.max_hp);
}

// Levels 1, 3 and 5 land on a half, where rounding up would give 103, 108 and 113. Level 8 is a
// whole 120, which a product slightly too small would truncate to 119. The names use underscores
// because a test name takes no dots.
INSTANTIATE_TEST_SUITE_P(levels, born_enemy_armour,
                         ::testing::Values(armour_case{"level_1_gives_102_5", 1, 102},
                                           armour_case{"level_3_gives_107_5", 3, 107},
                                           armour_case{"level_5_gives_112_5", 5, 112},
                                           armour_case{"level_8_gives_120", 8, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(born_enemy_test, without_upgrades_every_player_plane_keeps_its_template_values) {
  use_content(spawner->player_all, "player_", 6);
  for (int id = 0; id < 6; ++id) {
    SCOPED_TRACE("player_" + std::to_string(id));
    loading::plane_id = id;
    const scene_object& tmpl = t.w.template_named("player_" + std::to_string(id));
    const auto* want = tmpl.get_component<plane_sys>();
    scene_object* plane = spawner->born_player();
    const auto* got = plane->get_component<plane_sys>();
    // Compared exactly, without a float tolerance: at level 0 the factor is 0 x 0.025 + 1 = 1,
    // which must leave the template's value untouched.
    EXPECT_EQ(got->machinegun_damage, want->machinegun_damage);
    EXPECT_EQ(got->shootgun_damage, want->shootgun_damage);
    EXPECT_EQ(got->sniper_damage, want->sniper_damage);
    EXPECT_EQ(got->missile_damage, want->missile_damage);
    EXPECT_EQ(got->plane_speed, want->plane_speed);
    EXPECT_EQ(got->plane_enegy_max, want->plane_enegy_max);
    EXPECT_EQ(plane->get_component<plane_info>()->max_hp, tmpl.get_component<plane_info>()->max_hp);
  }
}

TEST_F(born_enemy_test, the_hangar_shows_one_frozen_silent_plane_on_its_anchor) {
  use_content(spawner->player_all, "player_", 6);
  scene_object* anchor = t.w.create_object("plane_org");
  anchor->set_position({5, 0, 0});
  anchor->set_euler_angles({0, 90, 0});
  spawner->plane_org = anchor;

  plane_sys* first = spawner->born_plane(1);
  ASSERT_NE(first, nullptr);
  // The first plane's address is kept because the second call has to mark it destroyed at once,
  // without waiting for a step.
  scene_object* first_plane = &first->object();
  plane_sys* shown = spawner->born_plane(4);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(first_plane->destroyed());
  scene_object& plane = shown->object();
  EXPECT_EQ(spawner->cur_plane.get(), &plane);
  EXPECT_EQ(plane.parent(), anchor);
  EXPECT_NEAR(plane.euler_angles().y, 90, 1e-3);
  EXPECT_EQ(plane.local_scale(), vec3(2));
  EXPECT_TRUE(shown->stop);
  EXPECT_FALSE(plane.get_component<ai_sys>()->enabled());
  // Damage shown as the weapons' whole numbers, with no upgrades.
  EXPECT_EQ(shown->machinegun_sys->machinegun_damage, static_cast<int>(shown->machinegun_damage));
  EXPECT_EQ(shown->sniper_sys->sniper_damage, static_cast<int>(shown->sniper_damage));
  EXPECT_EQ(shown->shootgun_sys->shootgun_damage, static_cast<int>(shown->shootgun_damage));
  for (audio_source* s : plane.get_components_in_children<audio_source>(true))
    EXPECT_EQ(s->volume, 0);
  auto trails = plane.get_components_in_children<trail_renderer>(true);
  // An empty list would let the loop below pass without checking a single trail.
  EXPECT_FALSE(trails.empty());
  for (trail_renderer* trail : trails) EXPECT_FALSE(trail->enabled());
}

TEST(born_enemy_levels, stored_levels_beyond_the_last_fly_as_the_last_and_below_zero_as_none) {
  const struct {
    int stored;
    int flown;
  } levels[] = {{INT_MAX, max_upgrade_level}, {9, max_upgrade_level}, {-1, 0}, {INT_MIN, 0}};
  // Unclamped, INT_MAX x 0.025 would give a factor of about 53 million, and -1 would give 0.975, a
  // plane weaker than its template. INT_MIN would make the hit points negative.
  for (const auto& l : levels) {
    SCOPED_TRACE(l.stored);
    loading::reset_launch_parameters();
    test_world t;
    auto* spawner = t.w.create_object("spawner")->add_component<born_enemy>();
    scene_object& tmpl = t.w.template_named("player_0");
    spawner->player_all = {&tmpl};
    for (std::string_view s : store_key::upgrade_suffixes)
      t.store->set_int(upgrade_key(0, s), l.stored);

    scene_object* plane = spawner->born_player();
    ASSERT_NE(plane, nullptr);
    const float factor = static_cast<float>(l.flown) * 0.025f + 1;
    const int template_hp = tmpl.get_component<plane_info>()->max_hp;
    auto* health = plane->get_component<plane_info>();
    EXPECT_EQ(health->max_hp, static_cast<int>(static_cast<float>(template_hp) * factor));
    EXPECT_EQ(health->plane_hp, health->max_hp);
    // The flag is shared between worlds, so it is cleared first; if it is true after the step,
    // this plane has died.
    ingame_ui::player_dead = false;
    t.step(1);
    EXPECT_FALSE(ingame_ui::player_dead) << "the player's aircraft lives";
  }
  loading::reset_launch_parameters();
}

}  // namespace
}  // namespace af
