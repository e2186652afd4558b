#include "battle/flow/skirmish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/plane_info.h"
#include "battle/flow/ingame_ui.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
#include "test_world.h"

namespace af {
namespace {

// A wreck crashes for at most 5 s and is removed by the next health check.
constexpr double longest_crash = 5.3;
// Explosions, shells and the smoke a wreck leaves behind all remove themselves by then.
constexpr double longest_effect = 10;

int lingering_wrecks(const skirmish& fight, double now) {
  int n = 0;
  for (const object_ref& side : {fight.side_a, fight.side_b})
    for (const scene_object* plane : side->children())
      if (plane->tag() == "dead_plane" &&
          now - plane->get_component<plane_info>()->dead_time > longest_crash)
        ++n;
  return n;
}

TEST(skirmish, four_against_four_trade_kills_and_the_dead_remove_themselves) {
  test_world t;
  t.w.add_system(std::make_unique<physics_world>());
  t.w.random.reseed(3);
  skirmish::side_a_count = 4;
  skirmish::side_b_count = 4;
  ingame_ui::enemy_killed = 0;
  t.w.load_scene_now("skirmish");
  t.frames(1);
  auto* fight = t.w.find_component<skirmish>();
  ASSERT_NE(fight, nullptr);
  ASSERT_EQ(fight->alive_a(), 4);
  ASSERT_EQ(fight->alive_b(), 4);
  ASSERT_NE(t.w.find_with_tag("explo"), nullptr);
  std::set<std::uint64_t> scene_roots;
  for (scene_object* root : t.w.roots()) scene_roots.insert(root->serial());

  std::map<std::uint64_t, double> effects_first_seen;
  for (int second = 1; second <= 300 && !fight->over(); ++second) {
    t.step(1);
    const double now = t.w.time.time();
    SCOPED_TRACE(testing::Message() << "at " << second << " s");
    ASSERT_EQ(lingering_wrecks(*fight, now), 0);
    // Every pilot on either side is a computer: each one shot down is a counted kill.
    ASSERT_EQ(ingame_ui::enemy_killed, fight->kills_a() + fight->kills_b());
    for (scene_object* root : t.w.roots()) {
      if (scene_roots.contains(root->serial())) continue;
      double first = effects_first_seen.emplace(root->serial(), now).first->second;
      ASSERT_LE(now - first, longest_effect) << "left behind: " << root->name();
    }
  }

  EXPECT_GT(fight->kills_a(), 0);
  EXPECT_GT(fight->kills_b(), 0);
}

TEST(skirmish, sides_line_up_facing_each_other_in_rows) {
  test_world t;
  t.w.add_system(std::make_unique<physics_world>());
  skirmish::side_a_count = 10;
  skirmish::side_b_count = 3;
  t.w.load_scene_now("skirmish");
  t.frames(1);
  auto* fight = t.w.find_component<skirmish>();
  ASSERT_NE(fight, nullptr);
  skirmish::side_a_count = skirmish::side_b_count = 4;

  ASSERT_EQ(fight->alive_a(), 10);
  ASSERT_EQ(fight->alive_b(), 3);
  EXPECT_EQ(fight->kills_a() + fight->kills_b(), 0);
  for (scene_object* plane : fight->side_a->children()) {
    EXPECT_LT(plane->position().z, 0);
    EXPECT_GT(plane->forward().z, 0.99f);
    EXPECT_GE(plane->position().y, 100);
    EXPECT_TRUE(plane->get_component<ai_sys>()->enabled());
  }
  for (scene_object* plane : fight->side_b->children()) {
    EXPECT_GT(plane->position().z, 0);
    EXPECT_LT(plane->forward().z, -0.99f);
  }
  // The two beyond a full row fly behind it.
  auto& a = fight->side_a->children();
  EXPECT_LT(a[8]->position().z, a[0]->position().z);
  EXPECT_FLOAT_EQ(a[8]->position().x, a[0]->position().x);
  EXPECT_FALSE(fight->over());
}

// A furball scatters both sides over the battle area, each aircraft at its own height and
// heading, and the same seed scatters them the same way.
TEST(skirmish, a_furball_scatters_the_sides_over_the_area_the_same_way_for_a_seed) {
  constexpr int per_side = 20;
  auto scatter = [](std::uint64_t seed) {
    test_world t;
    t.w.add_system(std::make_unique<physics_world>());
    t.w.random.reseed(seed);
    skirmish::side_a_count = skirmish::side_b_count = per_side;
    skirmish::furball = true;
    t.w.load_scene_now("skirmish");
    t.frames(1);
    skirmish::furball = false;
    skirmish::side_a_count = skirmish::side_b_count = 4;
    auto* fight = t.w.find_component<skirmish>();
    std::vector<vec3> places;
    std::set<int> headings;
    for (const object_ref& side : {fight->side_a, fight->side_b})
      for (scene_object* plane : side->children()) {
        const vec3 p = plane->position();
        EXPECT_LE(std::abs(p.x), fight->furball_size / 2);
        EXPECT_LE(std::abs(p.z), fight->furball_size / 2);
        EXPECT_GE(p.y, fight->altitude);
        EXPECT_LE(p.y, fight->altitude + fight->furball_height);
        EXPECT_TRUE(plane->get_component<ai_sys>()->enabled());
        places.push_back(p);
        headings.insert(static_cast<int>(plane->euler_angles().y) / 45);
      }
    EXPECT_EQ(places.size(), 2u * per_side);
    // Not two lines facing each other: headings all round, both sides on both halves.
    EXPECT_GE(headings.size(), 6u);
    EXPECT_TRUE(
        std::any_of(places.begin(), places.begin() + per_side, [](vec3 p) { return p.z > 0; }));
    return places;
  };
  const std::vector<vec3> first = scatter(11);
  EXPECT_EQ(scatter(11), first);
  EXPECT_NE(scatter(12), first);
}

// With respawn on, every aircraft shot down is replaced once the delay is over, at a place of
// its side's line-up, by a pilot who flies: each side keeps its size through a long fight.
TEST(skirmish, with_respawn_the_downed_come_back_at_their_line_up_and_the_sides_keep_their_size) {
  constexpr int per_side = 4;
  constexpr double fight_seconds = 600;
  constexpr double frame = 0.02;
  test_world t;
  t.w.add_system(std::make_unique<physics_world>());
  t.w.random.reseed(3);
  skirmish::side_a_count = skirmish::side_b_count = per_side;
  skirmish::respawn = true;
  ingame_ui::enemy_killed = 0;
  t.w.load_scene_now("skirmish");
  t.frames(1);
  skirmish::respawn = false;
  auto* fight = t.w.find_component<skirmish>();
  ASSERT_NE(fight, nullptr);

  struct side_watch {
    object_ref root;
    std::vector<vec3> line_up;
    std::set<std::uint64_t> seen;
    std::deque<double> downed_at;  // shot down, not yet replaced
    int kills_seen = 0;
    int replacements = 0;
  };
  // One row of four, side A's front south of the origin, each wing-mate a step higher.
  side_watch sides[2];
  sides[0].root = fight->side_a;
  sides[1].root = fight->side_b;
  for (int i = 0; i < 2; ++i) {
    side_watch& s = sides[i];
    for (int k = 0; k < per_side; ++k)
      s.line_up.emplace_back((k - (per_side - 1) / 2.0f) * fight->spacing,
                             fight->altitude + k * fight->altitude_step,
                             (i == 0 ? -1 : 1) * fight->separation / 2);
    for (const scene_object* plane : s.root->children()) s.seen.insert(plane->serial());
  }

  while (t.w.time.precise_time() < fight_seconds) {
    t.w.step(frame);
    const double now = t.w.time.precise_time();
    SCOPED_TRACE(testing::Message() << "at " << now << " s");
    ASSERT_FALSE(fight->over());
    ASSERT_EQ(ingame_ui::enemy_killed, fight->kills_a() + fight->kills_b());
    for (int i = 0; i < 2; ++i) {
      side_watch& s = sides[i];
      const int kills_of_side = i == 0 ? fight->kills_b() : fight->kills_a();
      for (; s.kills_seen < kills_of_side; ++s.kills_seen) s.downed_at.push_back(now);
      for (const scene_object* plane : s.root->children()) {
        if (plane->tag() == "dead_plane" || !s.seen.insert(plane->serial()).second) continue;
        ++s.replacements;
        ASSERT_FALSE(s.downed_at.empty()) << "a replacement with none shot down";
        s.downed_at.pop_front();
        EXPECT_NE(std::find(s.line_up.begin(), s.line_up.end(), plane->position()),
                  s.line_up.end());
        EXPECT_TRUE(plane->get_component<ai_sys>()->enabled());
      }
      ASSERT_EQ((i == 0 ? fight->alive_a() : fight->alive_b()) + int(s.downed_at.size()), per_side);
      if (!s.downed_at.empty()) {
        ASSERT_LE(now - s.downed_at.front(), fight->respawn_delay + 2 * frame) << "not replaced";
      }
    }
  }
  // More shot down than ever lined up: the fight lived on its replacements.
  EXPECT_GT(fight->kills_a() + fight->kills_b(), 2 * per_side);
  EXPECT_GT(sides[0].replacements, 0);
  EXPECT_GT(sides[1].replacements, 0);
}

}  // namespace
}  // namespace af
