// The shipped aircraft templates: they load, fly, and their parts fit the code's assumptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "test_world.h"

namespace af {
namespace {

class aircraft_template_test : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    add_physics(t.w);
    build_explo(t.w);
    root = t.w.instantiate(t.w.template_named(GetParam()), vec3(0, 150, 0), quat(1, 0, 0, 0));
    flight = root->get_component<plane_sys>();
    health = root->get_component<plane_info>();
  }
  test_world t;
  scene_object* root = nullptr;
  plane_sys* flight = nullptr;
  plane_info* health = nullptr;
};

TEST_P(aircraft_template_test, has_its_parts_wired_and_its_model_level_at_the_rest_pitch) {
  ASSERT_NE(flight, nullptr);
  ASSERT_NE(health, nullptr);
  ASSERT_NE(root->get_component<ai_sys>(), nullptr);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(health->plane_sys.get(), flight);
  EXPECT_EQ(flight->plane_info.get(), health);
  ASSERT_TRUE(flight->machinegun_sys);
  EXPECT_GE(flight->machinegun_sys->object().children().size(), 2u);
  ASSERT_TRUE(flight->plane_body);
  EXPECT_NEAR(flight->body_pitch(), plane_sys::body_rest_pitch, 1e-3f);
  scene_object* model = flight->plane_body->find_child("model");
  ASSERT_NE(model, nullptr);
  EXPECT_GT(glm::dot(model->forward(), root->forward()), 0.9999f);
  EXPECT_TRUE(health->smork_hurt && health->smork_dead && health->explosion_small);
  EXPECT_GT(health->max_hp, 0);
}

// Gun rays ignore only the collider they start in: a muzzle outside the hull would shoot it.
TEST_P(aircraft_template_test, every_muzzle_sits_inside_the_hull) {
  auto* hull = root->get_component<collider>();
  ASSERT_NE(hull, nullptr);
  std::vector<scene_object*> muzzles;
  for (scene_object* barrel : flight->machinegun_sys->object().children())
    muzzles.push_back(barrel);
  if (flight->shootgun_sys) muzzles.push_back(&flight->shootgun_sys->object());
  if (flight->sniper_sys) muzzles.push_back(&flight->sniper_sys->object());
  for (scene_object* m : muzzles)
    EXPECT_LT(distance(m->position(), root->position()), hull->radius - 0.2f) << m->name();
}

TEST_P(aircraft_template_test, flies_for_both_sides) {
  for (bool computer : {true, false}) {
    root->get_component<ai_sys>()->set_enabled(computer);
    vec3 start = root->position();
    t.step(3.0);
    ASSERT_TRUE(object_ref(root)) << (computer ? "computer" : "player");
    EXPECT_GT(distance(root->position(), start), 2 * flight->plane_speed);
    EXPECT_EQ(health->plane_hp, health->max_hp);
  }
}

INSTANTIATE_TEST_SUITE_P(content, aircraft_template_test,
                         ::testing::ValuesIn(aircraft_template_names()),
                         [](const auto& info) { return info.param; });

float speed_of(test_world& t, const std::string& name) {
  return t.w.template_named(name).get_component<plane_sys>()->plane_speed;
}
int hp_of(test_world& t, const std::string& name) {
  return t.w.template_named(name).get_component<plane_info>()->max_hp;
}

TEST(aircraft_templates, enemies_grow_stronger_and_every_missile_target_is_slower_than_a_missile) {
  test_world t;
  constexpr float slowest_missile = 25;
  for (int i = 1; i < 10; ++i)
    EXPECT_GT(hp_of(t, "enemy_" + std::to_string(i)), hp_of(t, "enemy_" + std::to_string(i - 1)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_GT(hp_of(t, "boss_" + std::to_string(i)), hp_of(t, "enemy_9"));
    EXPECT_LT(speed_of(t, "boss_" + std::to_string(i)), slowest_missile);
  }
  for (int i = 0; i < 10; ++i)
    EXPECT_LT(speed_of(t, "enemy_" + std::to_string(i)), slowest_missile);
}

TEST(aircraft_templates, players_differ_in_their_weapon_sets) {
  test_world t;
  int without_shotgun = 0, without_sniper = 0, without_missiles = 0;
  for (int i = 0; i < 6; ++i) {
    auto* f = t.w.template_named("player_" + std::to_string(i)).get_component<plane_sys>();
    without_shotgun += !f->shootgun_sys;
    without_sniper += !f->sniper_sys;
    without_missiles += !f->missile_con;
    if (f->missile_con) {
      EXPECT_GT(f->missile_count, 0);
    }
  }
  EXPECT_GT(without_shotgun, 0);
  EXPECT_GT(without_sniper, 0);
  EXPECT_GT(without_missiles, 0);
}

}  // namespace
}  // namespace af
