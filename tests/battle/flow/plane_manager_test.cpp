/*
 * Each test builds one aircraft in a test world, starts a plane_manager routine on it and reads
 * back what the routine wrote to the health, flight, gun and AI components. The set-up routines
 * take their tuning from one text, and two tables of cases drive them: texts that work through to
 * the end, and texts that stop part way. The respawn tests start the reborn routine instead.
 * Checks placed straight after a start cover what a routine does before its first wait; those
 * after a step cover what it does later in game time.
 */
#include "battle/flow/plane_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../aircraft/aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "test_world.h"

namespace af {
namespace {

// Values are counted from 0: value 0 is the hit points, 4 the speed, 5 the turn rate, 8 the
// machine gun damage and 9 its cooling speed. The damage is a whole number, so 12.9 is expected to
// arrive as 12.
constexpr const char* ten_values = "100,1,2,3,24.5,60,5,1.5,12.9,0.8";
// Values 10 to 13 serve the extra guns: shotgun damage 7 and reload 2.5, then sniper damage 40 and
// reload 3.5.
constexpr const char* fourteen_values = "200,1,2,3,30,70,6,2,9,1.2,7,2.5,40,3.5";

enum class set_up { player, computer };

// An aircraft with a machine gun, optionally a shotgun and a sniper cannon, a plane_manager
// and a group object to join.
class plane_manager_fixture {
 public:
  // The group object exists before any set-up runs but is not yet the aircraft's parent; joining
  // it is the work of the routine under test. The guns hang below the aircraft's root and are also
  // linked through its flight component, which gives a test direct pointers to both ends.
  explicit plane_manager_fixture(bool ai_on, bool extra_guns = false) {
    group = t.w.create_object("grounp1");
    a = build_aircraft(t.w, {.computer = ai_on});
    gun = t.w.create_object("machinegun", a.root)->add_component<machinegun_sys>();
    a.flight->machinegun_sys = gun;
    if (extra_guns) {
      shotgun = t.w.create_object("shootgun", a.root)->add_component<shootgun_sys>();
      sniper = t.w.create_object("sniper", a.root)->add_component<sniper_sys>();
      a.flight->shootgun_sys = shotgun;
      a.flight->sniper_sys = sniper;
    }
    manager = a.root->add_component<plane_manager>();
    // The first frame comes before the action is set, so nothing the components do on that frame
    // can overwrite pull_up. The tests rely on it as a marker: a later manoeuvre proves that the
    // AI was reset.
    t.frames(1);
    a.ai->action = ai_sys::pull_up;
  }
  // No frame is stepped here, so a test that checks right after this call requires the routine to
  // have done that work inside start_routine.
  void run(set_up how, const std::string& text, const std::string& group_name = "grounp1") {
    manager->start_routine(how == set_up::player ? manager->setup_player(group_name, text)
                                                 : manager->setup_ai(group_name, text));
  }

  test_world t;
  scene_object* group = nullptr;
  aircraft a;
  machinegun_sys* gun = nullptr;
  shootgun_sys* shotgun = nullptr;
  sniper_sys* sniper = nullptr;
  plane_manager* manager = nullptr;
};

// The fields after the text are the expected results, not inputs. max_hp is the figure left after
// the percentage for the kind of pilot has been taken.
struct good_case {
  const char* name;
  set_up how;
  bool ai_on, extra_guns;
  std::string text;
  int max_hp;
  float speed;
  int gun_damage;
  float gun_cooling;
  const char* pilot;
};

void PrintTo(const good_case& c, std::ostream* os) { *os << c.name; }

class plane_manager_setup_test : public ::testing::TestWithParam<good_case> {};

TEST_P(plane_manager_setup_test, tunes_the_aircraft_and_joins_its_group) {
  const good_case& c = GetParam();
  plane_manager_fixture f(c.ai_on, c.extra_guns);
  f.run(c.how, c.text);
  // No time has passed since the start, so joining the group, the tuning and the pilot's name must
  // all come before the routine's first wait.
  EXPECT_EQ(f.a.root->parent(), f.group);
  EXPECT_EQ(f.a.health->max_hp, c.max_hp);
  EXPECT_EQ(f.a.health->plane_hp, c.max_hp);
  EXPECT_FLOAT_EQ(f.a.flight->plane_speed, c.speed);
  EXPECT_EQ(f.gun->machinegun_damage, c.gun_damage);
  EXPECT_FLOAT_EQ(f.gun->machinegun_coolspeed, c.gun_cooling);
  EXPECT_EQ(f.a.health->player_name, c.pilot);
  EXPECT_EQ(f.gun->playername, c.pilot);
  if (c.extra_guns) {
    EXPECT_EQ(f.shotgun->shootgun_damage, 7);
    EXPECT_FLOAT_EQ(f.shotgun->shootgun_reload_max, 2.5f);
    EXPECT_EQ(f.sniper->sniper_damage, 40);
    EXPECT_FLOAT_EQ(f.sniper->sniper_reload_max, 3.5f);
    EXPECT_EQ(f.sniper->playername, c.pilot);
  }
  // The computer set-up has to switch the AI on even though its cases build the aircraft with it
  // off. The player set-up leaves the AI as it found it.
  const bool ai_after = c.how == set_up::computer || c.ai_on;
  EXPECT_EQ(f.a.ai->enabled(), ai_after);
  EXPECT_EQ(f.a.ai->action, ai_sys::pull_up) << "the AI is reset only after half a second";
  // Only an enabled AI is reset after the wait; with the AI off, the action must still be pull_up.
  f.t.step(0.5);
  EXPECT_EQ(f.a.ai->action, ai_after ? ai_sys::manoeuvre : ai_sys::pull_up);
}

// Hit points depend on who flies: 100 stays 100 for a player, becomes 30 for a player with the AI
// on and 35 for the computer, and 200 becomes 70 for the computer. In a player's text, split at
// each slash from 0, field 0 is the name, field 5 the list index and field 8 the lists, parted by
// question marks. The Red case has index 1, so it takes the second list, and the fields after the
// lists change nothing.
INSTANTIATE_TEST_SUITE_P(
    cases, plane_manager_setup_test,
    ::testing::Values(
        good_case{"player_ten_values_full_hp", set_up::player, false, false,
                  std::string("Ace/a/b/c/d/0/e/f/") + ten_values, 100, 24.5f, 12, 0.8f, "Ace"},
        good_case{"player_with_ai_on_gets_30_percent", set_up::player, true, false,
                  std::string("Ace/a/b/c/d/0/e/f/") + ten_values, 30, 24.5f, 12, 0.8f, "Ace"},
        good_case{"computer_gets_35_percent", set_up::computer, false, false, ten_values, 35, 24.5f,
                  12, 0.8f, "COM"},
        good_case{"player_picks_the_list_at_its_index", set_up::player, false, true,
                  std::string("Red/a/b/c/d/1/e/f/") + ten_values + "?" + fourteen_values + "/x/y",
                  200, 30, 9, 1.2f, "Red"},
        good_case{"computer_with_all_guns", set_up::computer, false, true, fourteen_values, 70, 30,
                  9, 1.2f, "COM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(plane_manager_log_test, the_player_set_up_logs_the_name_the_index_and_the_list) {
  plane_manager_fixture f(false);
  f.run(set_up::player, std::string("Ace/a/b/c/d/0/e/f/") + ten_values);
  EXPECT_TRUE(f.t.w.log.contains("Ace"));
  EXPECT_TRUE(f.t.w.log.contains(ten_values));
  EXPECT_EQ(f.manager->plane_data, std::string("Ace/a/b/c/d/0/e/f/") + ten_values);
  EXPECT_EQ(f.manager->grounp_name, "grounp1");
}

// A max_hp or speed of 1 means that the value was never written, because the test puts 1 in both
// before the routine runs. The group comes last with a default, so that only the missing_group
// case has to name one.
struct bad_case {
  const char* name;
  set_up how;
  bool extra_guns;
  std::string text;
  const char* logged;
  int max_hp;  // after the stop: what was set stays set
  float speed;
  const char* group = "grounp1";
};

void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name << ": " << c.text; }

class plane_manager_bad_text_test : public ::testing::TestWithParam<bad_case> {};

TEST_P(plane_manager_bad_text_test, stops_at_the_bad_step_names_it_and_keeps_what_was_set) {
  const bad_case& c = GetParam();
  plane_manager_fixture f(false, c.extra_guns);
  // No case's text would yield 1 for either value, so a 1 found afterwards can only be this one.
  f.a.health->max_hp = 1;
  f.a.flight->plane_speed = 1;
  f.run(c.how, c.text, c.group);
  EXPECT_TRUE(f.t.w.log.contains(c.logged)) << "log has no \"" << c.logged << "\"";
  EXPECT_EQ(f.a.health->max_hp, c.max_hp);
  EXPECT_FLOAT_EQ(f.a.flight->plane_speed, c.speed);
}

// Starts with the slash that closes field 5, so that appending it to a text ending in the index
// supplies fields 6, 7 and 8.
const std::string lists = std::string("/e/f/") + ten_values;

// Values are applied in order, and the expected pair shows how far the routine got. A bad value 5
// leaves 35 hit points and speed 24, since values 0 and 4 were already written; a bad value 4
// leaves the speed at 1. Faults in the group, the fields or the index stop it before either is
// touched. Indexes count from 0, so index 1 with a single list is out of range. The text 1e30 does
// parse as a number but is too large for whole hit points.
INSTANTIATE_TEST_SUITE_P(
    cases, plane_manager_bad_text_test,
    ::testing::Values(
        bad_case{"missing_group", set_up::player, false, "Ace/a/b/c/d/0" + lists,
                 "no group object \"nowhere\"", 1, 1, "nowhere"},
        bad_case{"too_few_fields", set_up::player, false, "Ace/a/b", "field 5 is missing", 1, 1},
        bad_case{"no_lists_field", set_up::player, false, "Ace/a/b/c/d/0/e", "field 8 is missing",
                 1, 1},
        bad_case{"index_not_a_number", set_up::player, false, "Ace/a/b/c/d/one" + lists,
                 "field 5 (aircraft index) \"one\"", 1, 1},
        bad_case{"negative_index", set_up::player, false, "Ace/a/b/c/d/-1" + lists,
                 "field 5 (aircraft index) \"-1\"", 1, 1},
        bad_case{"index_beyond_the_lists", set_up::player, false, "Ace/a/b/c/d/1" + lists,
                 "has 1 lists, none at index 1", 1, 1},
        bad_case{"hit_points_not_a_number", set_up::computer, false, "lots,1,2,3,24,60,5,1,12,1",
                 "value 0 (max_hp) \"lots\" is not a number", 1, 1},
        bad_case{"turn_rate_not_a_number", set_up::computer, false, "100,1,2,3,24,fast,5,1,12,1",
                 "value 5 (plane_rot) \"fast\" is not a number", 35, 24},
        bad_case{"empty_value", set_up::computer, false, "100,1,2,3,,60,5,1,12,1",
                 "value 4 (plane_speed) \"\" is not a number", 35, 1},
        bad_case{"trailing_junk", set_up::computer, false, "100,1,2,3,24x,60,5,1,12,1",
                 "value 4 (plane_speed) \"24x\"", 35, 1},
        bad_case{"nine_values", set_up::computer, false, "100,1,2,3,24,60,5,1,12",
                 "value 9 (machinegun_coolspeed) is missing", 35, 24},
        bad_case{"shotgun_needs_twelve", set_up::computer, true, ten_values,
                 "value 10 (shootgun_damage) is missing", 35, 24.5f},
        bad_case{"sniper_needs_fourteen", set_up::computer, true, "100,1,2,3,24,60,5,1,12,1,7,2,40",
                 "value 13 (sniper_reload_max) is missing", 35, 24},
        bad_case{"hit_points_too_large", set_up::computer, false, "1e30,1,2,3,24,60,5,1,12,1",
                 "value 0 (max_hp) \"1e30\" is too large", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(plane_manager_reborn_test, moves_waits_then_restores_health_and_clears_the_weapons) {
  plane_manager_fixture f(true, true);
  scene_object* point = f.t.w.create_object("reborn_0");
  point->set_position({50, 300, -20});
  point->set_euler_angles({0, 90, 0});
  f.manager->reborn_points = {point};
  f.a.health->max_hp = 80;
  f.a.health->plane_hp = 0;
  f.a.health->client_dead = true;
  f.gun->machinegun_overheat_count = 5;
  f.shotgun->shootgun_reload = 3;
  f.sniper->sniper_reload = 2;
  f.a.flight->plane_enegy = 4;
  f.manager->start_routine(f.manager->reborn(2, 0));
  EXPECT_EQ(f.a.root->position(), vec3(50, 300, -20));
  EXPECT_NEAR(f.a.root->euler_angles().y, 90, 1e-3f);
  // The move happens at the start, but health must wait for the full 2 seconds: at 1.9 it is still
  // 0, and the next 0.1 completes the delay.
  f.t.step(1.9);
  EXPECT_EQ(f.a.health->plane_hp, 0);
  EXPECT_FALSE(f.t.w.log.contains(plane_manager::reborn_line));
  f.t.step(0.1);
  // Health returns to the aircraft's own max_hp, set to 80 above, not to a fixed amount.
  EXPECT_EQ(f.a.health->plane_hp, 80);
  EXPECT_FALSE(f.a.health->dead);
  EXPECT_FALSE(f.a.health->client_dead);
  EXPECT_EQ(f.gun->machinegun_overheat_count, 0);
  EXPECT_EQ(f.shotgun->shootgun_reload, 0);
  EXPECT_EQ(f.sniper->sniper_reload, 0);
  EXPECT_EQ(f.a.flight->plane_enegy, 0);
  EXPECT_EQ(f.a.ai->action, ai_sys::manoeuvre);
  EXPECT_TRUE(f.t.w.log.contains(plane_manager::reborn_line));
}

// reborn_points is left empty, so id 3 has no entry. The routine must skip the move and still
// finish after its delay.
TEST(plane_manager_reborn_test, a_position_id_without_a_point_respawns_in_place) {
  plane_manager_fixture f(false);
  const vec3 before = f.a.root->position();
  f.manager->start_routine(f.manager->reborn(0.5f, 3));
  f.t.step(0.5);
  EXPECT_EQ(f.a.root->position(), before);
  EXPECT_TRUE(f.t.w.log.contains(plane_manager::reborn_line));
}

}  // namespace
}  // namespace af
