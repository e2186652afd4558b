// Target markers with pilot names, the boss marker and the direction arrows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/aircraft/plane_info.h"
#include "platform/render/camera.h"
#include "platform/render/text_mesh.h"
#include "presentation/cam_sys.h"
#include "presentation/dir_mark.h"
#include "presentation/mark_sys.h"
#include "test_world.h"

namespace af {
namespace {

// The camera at the origin looking along +z; our side under "grounp0" with the followed
// aircraft first, the other side under "spawner".
struct marker_scene {
  test_world t;
  // Members are built in the order they are declared, and the initializer of me calls plane(),
  // which uses t and healths. Both must therefore stay above it.
  std::vector<plane_info*> healths;
  scene_object* eye = t.w.create_object("eye");
  scene_object* ours = t.w.create_object("grounp0");
  scene_object* theirs = t.w.create_object("spawner");
  scene_object* enemy_marker = t.w.create_object("target_point");
  scene_object* ally_marker = t.w.create_object("player_target_point");
  scene_object* boss_mark = t.w.create_object("boss_mark", eye);
  // Being created here makes this the first "Player" aircraft and the first child of its side, so
  // it holds index 0 in both lists. It sits behind the camera, out of the way of the aircraft
  // under test.
  scene_object* me = plane("me", ours, {0, -5, -10});
  mark_sys* marks = nullptr;

  marker_scene() {
    eye->set_tag(camera::main_tag);
    eye->add_component<camera>();
    auto* follow = eye->add_component<cam_sys>();
    follow->set_enabled(false);  // placed by hand here
    follow->player = me;
    for (scene_object* m : {enemy_marker, ally_marker}) {
      m->set_position({0, -1000, 0});
      t.w.create_object("name", m)->add_component<text_mesh>();
    }
    marks = eye->add_component<mark_sys>();
    marks->cam_sys = follow;
    marks->boss_mark = boss_mark;
    marks->target_point = enemy_marker;
    marks->player_target_point = ally_marker;
  }
  // Each aircraft is also recorded in healths, which is how settle() finds the checks to cancel.
  // One created after settle() keeps its checks running.
  scene_object* plane(const std::string& name, scene_object* side, vec3 at) {
    scene_object* p = t.w.create_object(name, side);
    p->set_tag("Player");
    p->set_position(at);
    auto* health = p->add_component<plane_info>();
    health->player_name = name;
    healths.push_back(health);
    return p;
  }
  // Creation and the first refresh; the health checks need whole aircraft, not wanted here.
  void settle() {
    t.frames(2);
    for (plane_info* h : healths) h->cancel_invokes();
  }
  // Enemy slots share their index with marks->enemy, while ally slots go by child index under the
  // followed aircraft's side. The same number can therefore mean different aircraft in the two.
  object_ref enemy_slot(std::size_t j) const { return marks->target_point_all[j]; }
  object_ref ally_slot(std::size_t k) const { return marks->player_target_point_all[k]; }
};

struct placement_case {
  std::string name;
  vec3 at;
  bool marked;
};

void PrintTo(const placement_case& c, std::ostream* os) { *os << c.name; }

class enemy_marker : public testing::TestWithParam<placement_case> {};

TEST_P(enemy_marker, sits_2_units_in_front_of_the_camera_over_an_aircraft_further_away) {
  marker_scene s;
  s.plane("bandit", s.theirs, GetParam().at);
  s.settle();
  const object_ref m = s.enemy_slot(1);  // slot 0 is the followed aircraft's, emptied
  const camera& lens = *s.eye->get_component<camera>();
  if (!GetParam().marked) {
    // A local position of zero puts the marker on the camera itself, which is how the tests tell a
    // hidden marker from a placed one.
    EXPECT_EQ(m->local_position(), vec3(0)) << "hidden at the camera";
    return;
  }
  const vec3 v = lens.world_to_viewport_point(m->position());
  const vec3 target = lens.world_to_viewport_point(GetParam().at);
  // Viewport z is the distance ahead of the camera. Equal x and y at depth 2 put the marker on the
  // line of sight: an aircraft at (20, 30, 300) gets its marker near (0.133, 0.2, 2).
  EXPECT_NEAR(v.z, 2, 1e-4f);
  EXPECT_NEAR(v.x, target.x, 1e-4f);
  EXPECT_NEAR(v.y, target.y, 1e-4f);
  EXPECT_EQ(s.marks->view_position[1], target);
}

INSTANTIATE_TEST_SUITE_P(
    mark_sys_test, enemy_marker,
    testing::Values(placement_case{"exactly_2_ahead_is_not_marked", {0, 0, 2}, false},
                    placement_case{"just_past_2_ahead", {0, 0, 2.01f}, true},
                    placement_case{"far_ahead_and_high", {20, 30, 300}, true},
                    placement_case{"off_the_side_but_in_front", {80, 0, 10}, true},
                    placement_case{"behind", {0, 0, -30}, false}),
    [](const auto& info) { return info.param.name; });

TEST(mark_sys_test, off_screen_enemy_gets_a_marker_outside_the_view) {
  marker_scene s;
  s.plane("bandit", s.theirs, {80, 0, 10});
  s.settle();
  const vec3 v =
      s.eye->get_component<camera>()->world_to_viewport_point(s.enemy_slot(1)->position());
  // The view spans 0 to 1 in viewport x, so more than 1 is past the right edge. The marker lands
  // near (16, 0, 2), on the line to the aircraft rather than clamped to the screen.
  EXPECT_GT(v.x, 1);
}

TEST(mark_sys_test, names_the_markers_and_keeps_the_sides_apart) {
  marker_scene s;
  scene_object* wreck = s.plane("wreck", s.ours, {0, 0, 50});
  s.plane("wingman", s.ours, {10, 0, 50});
  s.plane("bandit", s.theirs, {-10, 0, 50});
  // Retagged before the first refresh, so the wreck never enters the "Player" list but still takes
  // up a child index on its side.
  wreck->set_tag("dead_plane");
  s.settle();
  // All "Player" aircraft in creation order; ours are emptied.
  ASSERT_EQ(s.marks->enemy.size(), 3u);
  // Dropped allies leave an empty entry instead of shifting the rest, which keeps names, markers
  // and aircraft on the same index.
  EXPECT_FALSE(s.marks->enemy[0]);
  EXPECT_FALSE(s.marks->enemy[1]);
  EXPECT_EQ(s.marks->enemy[2]->name(), "bandit");
  EXPECT_EQ(s.marks->enemy_name_textmesh[2]->text, "bandit");
  EXPECT_EQ(s.marks->enemy_name_all[1], "wingman") << "names are read before allies are dropped";
  // Ally slots follow child indexes: the wreck leaves slot 1 empty.
  ASSERT_EQ(s.marks->player.size(), 3u);
  EXPECT_FALSE(s.marks->player[1]);
  EXPECT_EQ(s.marks->player[2]->name(), "wingman");
  EXPECT_EQ(s.marks->player_name_textmesh[2]->text, "wingman");
  EXPECT_NE(s.ally_slot(2)->local_position(), vec3(0)) << "the wingman is marked";
  EXPECT_EQ(s.ally_slot(0)->local_position(), vec3(0)) << "the followed aircraft never is";
  EXPECT_NE(s.enemy_slot(2)->local_position(), vec3(0));
  EXPECT_EQ(s.enemy_slot(1)->local_position(), vec3(0));
}

TEST(mark_sys_test, boss_marker_goes_to_the_last_boss_in_view_and_rests_otherwise) {
  marker_scene s;
  scene_object* first = s.plane("first", s.theirs, {-10, 0, 60});
  scene_object* second = s.plane("second", s.theirs, {10, 0, 60});
  s.settle();
  EXPECT_EQ(s.boss_mark->local_position(), vec3(0)) << "no boss";
  // Scale is what makes an aircraft count as a boss: the same two aircraft gave no boss marker at
  // their default scale.
  first->set_local_scale(vec3(1.2f));
  second->set_local_scale(vec3(1.4f));
  s.t.frames(1);
  // Both bosses are in view, and slot 2 belongs to the one created later.
  EXPECT_EQ(s.boss_mark->position(), s.enemy_slot(2)->position());
  second->set_position({10, 0, -60});
  s.t.frames(1);
  EXPECT_EQ(s.boss_mark->position(), s.enemy_slot(1)->position()) << "the one still in front";
}

TEST(mark_sys_test, without_a_followed_aircraft_every_marker_hides_and_the_lists_stay) {
  marker_scene s;
  s.plane("bandit", s.theirs, {0, 0, 60});
  s.settle();
  // Without this the check after the loss could pass on a marker that had never left its resting
  // place.
  ASSERT_NE(s.enemy_slot(1)->local_position(), vec3(0));
  s.t.w.destroy(s.me);
  s.t.frames(30);
  EXPECT_EQ(s.enemy_slot(1)->local_position(), vec3(0));
  // The two entries are the lost aircraft and the bandit; half a second or so of frames has not
  // rebuilt the list.
  EXPECT_EQ(s.marks->enemy.size(), 2u);
}

TEST(mark_sys_test, sides_follow_the_camera_to_another_aircraft_at_the_next_refresh) {
  marker_scene s;
  scene_object* bandit = s.plane("bandit", s.theirs, {0, 0, 60});
  s.settle();
  s.marks->cam_sys->player = bandit;
  s.t.step(0.5);
  // Sides are relative to the followed aircraft: the former one now stays in the enemy list and
  // the bandit's own entry is emptied.
  EXPECT_EQ(s.marks->enemy[0].get(), s.me);
  EXPECT_FALSE(s.marks->enemy[1]);
  // The ally list now covers the children of "spawner", where the bandit is alone.
  EXPECT_EQ(s.marks->player.size(), 1u);
}

struct arrow_case {
  std::string name;
  vec3 enemy_at;
  bool shown;
};

void PrintTo(const arrow_case& c, std::ostream* os) { *os << c.name; }

class direction_arrow : public testing::TestWithParam<arrow_case> {};

TEST_P(direction_arrow, points_at_its_enemy_unless_it_is_nearly_ahead_or_behind) {
  marker_scene s;
  scene_object* holder = s.t.w.create_object("dir_marks", s.eye);
  scene_object* tmpl = s.t.w.create_object("dir_mark1", holder);
  tmpl->set_local_position(dir_mark::parked_at);
  tmpl->set_local_scale({0.1f, 0.1f, 0.3f});
  auto* arrows = holder->add_component<dir_mark>();
  arrows->mark_sys = s.marks;
  arrows->dir_mark1 = tmpl;
  // Created after the scene's own aircraft, the bandit is second in the "Player" list and so is
  // served by arrow 1.
  scene_object* bandit = s.plane("bandit", s.theirs, GetParam().enemy_at);
  s.settle();
  // The pool has a fixed size, whatever the number of aircraft; here only two exist.
  ASSERT_EQ(arrows->dir_mark_all.size(), 20u);
  scene_object& arrow = *arrows->dir_mark_all[1];
  EXPECT_EQ(arrow.parent(), holder);
  EXPECT_EQ(arrow.local_scale(), vec3(0.1f, 0.1f, 0.3f));
  EXPECT_EQ(arrow.local_position(), GetParam().shown ? dir_mark::shown_at : dir_mark::parked_at);
  constexpr float aimed_from_ahead = 3;  // units in front of the camera
  // The angle is taken from this point, not from the camera. An enemy at (2, 1, 3.5) is about 33
  // degrees off the axis seen from the camera but about 77 degrees from here, so its arrow shows.
  const vec3 from = s.eye->position() + s.eye->forward() * aimed_from_ahead;
  // Checked in the parked cases too: an arrow keeps aiming at its enemy while it is out of sight.
  EXPECT_LT(distance(arrow.forward(), normalized(bandit->position() - from)), 1e-3f);
  // Arrow 0 belongs to the followed aircraft, and arrows 2 and 19 have no aircraft at all.
  for (std::size_t i : {0u, 2u, 19u})
    EXPECT_EQ(arrows->dir_mark_all[i]->local_position(), dir_mark::parked_at) << "arrow " << i;
}

INSTANTIATE_TEST_SUITE_P(dir_mark_test, direction_arrow,
                         testing::Values(arrow_case{"at_90_degrees", {100, 0, 3}, true},
                                         arrow_case{"near_and_off_the_axis", {2, 1, 3.5f}, true},
                                         arrow_case{"behind_and_aside", {60, 0, -80}, true},
                                         arrow_case{"straight_ahead", {1, 0, 200}, false},
                                         arrow_case{"straight_behind", {1, 0, -200}, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace af
