/*
 * Plays each effect operation of the manager in a small world and counts the copies it leaves
 * there. The fixture instantiates the shipped "explo" object and runs one frame, after which its
 * templates lie inactive below it. A call on the manager turns templates into active objects
 * without a parent, so the tests find the copies among the world's roots and skip explo itself.
 * Later frames let the copies emit, fly and remove themselves. The last test builds a bare manager
 * by hand to control which templates it has.
 */
#include "battle/aircraft/explosion_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/render/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/trail_renderer.h"
#include "test_world.h"

namespace af {
namespace {

using counts = std::map<std::string, int>;

// The battle's effects object as the content ships it.
class explosion_manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    t.w.add_system(std::make_unique<physics_world>());
    explo = t.w.instantiate(t.w.template_named("explo"));
    // A turn other than zero, so that copies made without the manager's rotation would fail the
    // check for 30 degrees.
    explo->set_euler_angles({0, 30, 0});
    manager = explo->get_component<explosion_manager>();
    // The templates are switched off during the first frame, so no test may look at them or make
    // copies before it.
    t.w.step(0.02f);
  }
  // Active top-level objects by name: the effect copies.
  counts copies() const {
    // A name without copies gets no entry, so comparing with a literal map also fails on an effect
    // that was not expected.
    counts out;
    for (scene_object* r : t.w.roots())
      if (!r->destroyed() && r->active_self() && r != explo) ++out[r->name()];
    return out;
  }
  test_world t;
  scene_object* explo = nullptr;
  explosion_manager* manager = nullptr;
};

TEST_F(explosion_manager_test, the_content_has_every_template_under_the_manager_tagged_explo) {
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(t.w.find_with_tag("explo"), explo);
  for (const object_ref* r :
       {&manager->explosion_big, &manager->explosion_mid, &manager->explosion_small,
        &manager->explosion_missile, &manager->smoke_big, &manager->smoke_trail, &manager->spark}) {
    // An empty reference has to end the test here, because the next lines follow it.
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->parent(), explo);
    EXPECT_FALSE((*r)->active_self());
  }
}

TEST_F(explosion_manager_test,
       dead_effect_copies_active_effects_at_the_point_with_the_managers_turn) {
  vec3 pos{100, 50, -20};
  manager->dead_effect(pos, 7);
  EXPECT_EQ(copies(),
            (counts{{"smoke_trail", 7}, {"explosion_big", 1}, {"smoke_big", 1}, {"spark", 1}}));
  // Positions must match exactly; the turn is read back as Euler angles and may carry rounding,
  // hence the tolerance.
  for (scene_object* r : t.w.roots()) {
    if (r == explo) continue;
    EXPECT_EQ(r->position(), pos);
    EXPECT_NEAR(r->euler_angles().y, 30.0f, 1e-3f);
  }
  // Activating a copy must not activate its template, or the template would play at the manager
  // itself.
  for (scene_object* child : explo->children()) EXPECT_FALSE(child->active_self());

  t.w.step(0.02f);
  scene_object* boom = t.w.find("explosion_big");
  ASSERT_NE(boom, nullptr);
  EXPECT_GT(boom->get_component<particle_emitter>()->particle_count(), 0u);
  EXPECT_TRUE(boom->get_component<audio_source>()->is_playing());
}

TEST_F(explosion_manager_test, each_operation_creates_its_set_of_effects) {
  // Each row wraps its call in a function because the operations take different arguments. The
  // lambdas hold p by reference, so p has to outlive the table.
  struct operation_case {
    const char* name;
    std::function<void(explosion_manager&)> run;
    counts expected;
  };
  vec3 p{1, 2, 3};
  // The number given to an operation is its count of trails, and zero or less gives none.
  // super_effect takes no number and makes ten.
  const operation_case cases[] = {
      {"big", [&](auto& m) { m.do_explosion_big(p); }, {{"explosion_big", 1}}},
      {"mid", [&](auto& m) { m.do_explosion_mid(p); }, {{"explosion_mid", 1}}},
      {"small", [&](auto& m) { m.do_explosion_small(p); }, {{"explosion_small", 1}}},
      {"missile", [&](auto& m) { m.do_explosion_missile(p); }, {{"explosion_missile", 1}}},
      {"smoke", [&](auto& m) { m.do_smoke_big(p); }, {{"smoke_big", 1}}},
      {"spark", [&](auto& m) { m.do_spark(p); }, {{"spark", 1}}},
      {"trails", [&](auto& m) { m.do_smoke_trail(4, p); }, {{"smoke_trail", 4}}},
      {"no trails", [&](auto& m) { m.do_smoke_trail(0, p); }, {}},
      {"negative trails", [&](auto& m) { m.do_smoke_trail(-3, p); }, {}},
      {"sniper",
       [&](auto& m) { m.sniper_effect(p, 3); },
       {{"smoke_trail", 3}, {"explosion_mid", 1}}},
      {"cg bomb",
       [&](auto& m) { m.cg_bomb_effect(p, 2); },
       {{"smoke_trail", 2}, {"explosion_big", 1}, {"spark", 1}}},
      {"super",
       [&](auto& m) { m.super_effect(); },
       {{"smoke_trail", 10},
        {"explosion_big", 1},
        {"explosion_mid", 1},
        {"explosion_small", 1},
        {"smoke_big", 1},
        {"spark", 1}}},
  };
  for (const operation_case& c : cases) {
    c.run(*manager);
    EXPECT_EQ(copies(), c.expected) << c.name;
    // The list is copied before objects are destroyed while looping over it. Clearing the copies
    // lets the next row count from zero.
    std::vector<scene_object*> made = t.w.roots();
    for (scene_object* r : made)
      if (r != explo) t.w.destroy(r);
  }
}

TEST_F(explosion_manager_test, super_effect_plays_at_the_managers_own_position) {
  explo->set_position({5, 6, 7});
  manager->super_effect();
  for (scene_object* r : t.w.roots()) {
    if (r == explo) continue;
    EXPECT_EQ(r->position(), vec3(5, 6, 7));
  }
}

TEST_F(explosion_manager_test, debris_pieces_fly_out_trailing_smoke) {
  vec3 pos{0, 100, 0};
  manager->do_smoke_trail(5, pos);
  t.step(0.5);
  float sideways = 0;
  for (scene_object* piece : t.w.roots()) {
    if (piece == explo) continue;
    vec3 moved = piece->position() - pos;
    // Each of the five pieces adds a fifth of its horizontal distance, so the sum is their mean:
    // five pieces 2 units out give 5 x 2 / 5 = 2.
    sideways += std::hypot(moved.x, moved.z) / 5;
    EXPECT_GT(piece->get_component<trail_renderer>()->points().size(), 10u);
  }
  EXPECT_GT(sideways, 1.5f) << "falling alone moves nothing sideways";
}

TEST_F(explosion_manager_test, every_copy_removes_itself_after_it_has_played) {
  // Taken with explo and its templates already there, so returning to this number means that no
  // copy stayed and no template was lost.
  std::size_t before = t.w.object_count();
  manager->dead_effect({0, 100, 0}, 7);
  manager->dead_effect({10, 100, 0}, 12);
  manager->sniper_effect({20, 100, 0}, 3);
  manager->do_explosion_missile({30, 100, 0});
  manager->super_effect();
  ASSERT_GT(t.w.object_count(), before);
  // The calls make 7 + 12 + 3 + 10 = 32 trails. After 4 s the longer-lived ones remain, and after
  // 10 s even a life of 9 s is over.
  t.step(4.0);
  EXPECT_GT(t.w.object_count(), before) << "debris trails live between 3 and 9 seconds";
  t.step(6.0);
  EXPECT_EQ(t.w.object_count(), before);
}

TEST(explosion_manager_setup_test, creation_hides_the_templates_and_missing_ones_are_skipped) {
  test_world t;
  scene_object* explo = t.w.create_object("explo");
  auto* manager = explo->add_component<explosion_manager>();
  scene_object* big = t.w.create_object("explosion_big", explo);
  // No field of the manager refers to this child, yet it must be hidden as well: being a child is
  // enough.
  scene_object* other = t.w.create_object("anything", explo);
  manager->explosion_big = big;
  t.w.step(0.02f);
  EXPECT_FALSE(big->active_self());
  EXPECT_FALSE(other->active_self());

  // With every template set, this call would make five trails and three other effects. The empty
  // references have to be passed over one by one, without stopping the rest.
  std::size_t before = t.w.object_count();
  manager->dead_effect({0, 0, 0}, 5);
  EXPECT_EQ(t.w.object_count(), before + 1) << "only the big explosion has a template";
}

}  // namespace
}  // namespace af
