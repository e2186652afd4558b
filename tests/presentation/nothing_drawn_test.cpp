// With nothing drawing the scene, what only shows rests: the arrows, the marker placement, the
// propellers and the trail points. The fight must not notice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "autopilot.h"
#include "battle/flow/ingame_ui.h"
#include "battle/flow/loading.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail_renderer.h"
#include "presentation/dir_mark.h"
#include "presentation/luoxuanjiang.h"
#include "test_world.h"

namespace af {
namespace {

struct battle_after {
  std::vector<vec3> flying;  // every aircraft, wreck and missile, in list order
  float next_draw = 0;
  std::size_t particles = 0;  // alive in every emitter
  int kills = 0;
  quat propeller{1, 0, 0, 0};
  std::vector<quat> arrows;
  std::size_t trail_points = 0;
};

void count_particles(const scene_object& o, std::size_t& n) {
  if (const auto* e = o.get_component<particle_emitter>()) n += e->particle_count();
  for (const scene_object* child : o.children()) count_particles(*child, n);
}

// The stage's first boss, flown by the autopilot for long enough to see shots, hits and kills.
battle_after fly(bool drawn) {
  loading::reset_launch_parameters();
  loading::select_mission = 5;
  loading::bosstype = 1;
  test_world t;
  t.w.drawn = drawn;
  t.w.random.reseed(11);
  t.w.add_system(std::make_unique<physics_world>());
  autopilot::attach(t.w);
  t.w.load_scene_now("test");
  t.step(30);

  battle_after a;
  for (const char* tag : {"Player", "dead_plane", "missile"})
    for (const scene_object* o : t.w.find_all_with_tag(tag)) a.flying.push_back(o->position());
  a.next_draw = t.w.random.value();
  for (const scene_object* root : t.w.roots()) count_particles(*root, a.particles);
  a.kills = ingame_ui::enemy_killed;
  if (const auto* spin = t.w.find_component<luoxuanjiang>()) a.propeller = spin->object().local_rotation();
  if (const auto* marks = t.w.find_component<dir_mark>())
    for (const object_ref& arrow : marks->dir_mark_all) a.arrows.push_back(arrow->local_rotation());
  if (const auto* trail = t.w.find_component<trail_renderer>()) a.trail_points = trail->points().size();
  loading::reset_launch_parameters();
  return a;
}

TEST(nothing_drawn, the_fight_is_the_same_to_the_last_bit_and_the_last_draw) {
  const battle_after shown = fly(true);
  const battle_after unshown = fly(false);
  EXPECT_EQ(shown.flying, unshown.flying);
  EXPECT_EQ(shown.next_draw, unshown.next_draw);
  EXPECT_EQ(shown.kills, unshown.kills);
  EXPECT_EQ(shown.particles, unshown.particles);
  EXPECT_GT(shown.particles, 0u);
  EXPECT_GT(shown.kills, 0) << "the battle got somewhere";
  // And the resting really rested.
  EXPECT_NE(shown.propeller, unshown.propeller);
  EXPECT_NE(shown.arrows, unshown.arrows);
  EXPECT_GT(shown.trail_points, 0u);
  EXPECT_EQ(unshown.trail_points, 0u);
}

}  // namespace
}  // namespace af
