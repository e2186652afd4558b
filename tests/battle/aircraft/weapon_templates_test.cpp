// The weapon parts of the shipped aircraft templates: flown as the player's, every fitted weapon
// damages a computer-flown aircraft ahead.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/audio/audio_source.h"
#include "platform/render/basic_meshes.h"
#include "platform/render/draw_list.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"
#include "platform/render/trail_renderer.h"
#include "weapon_fixture.h"

namespace af {
namespace {

// Places one shipped aircraft template, named by the test parameter, on a weapon range with a
// computer-flown target straight ahead, so each test runs once per template.
class weapon_template_test : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The identity rotation faces the aircraft along +z, towards the target at the same height of
    // 150.
    scene_object* root = r.w.instantiate(r.w.template_named(GetParam()), vec3(0, 150, 0),
                                         quat(1, 0, 0, 0), r.own_side);
    // Switching off the ai_sys before the first frame makes this the player's aircraft; its
    // missiles damage aircraft whose ai_sys is enabled, as the target's is.
    root->get_component<ai_sys>()->set_enabled(false);
    flight = root->get_component<plane_sys>();
    flight->stop = true;  // the range stays as set up
    // Big enough to take most of a shotgun's cone.
    target = &r.aircraft(r.other_side, vec3(0, 150, 45), true, 10);
    r.frames(1);
  }

  // Damage dealt by what `fire` sets off, once its hits have landed.
  int damage_of(auto fire, double wait) {
    // Only the loss since this call is counted, so several weapons can be tried in turn on one
    // target. `wait` must cover the full flight time, or late hits would be credited to the next
    // weapon.
    int before = target->plane_hp;
    fire();
    r.step(wait);
    return before - target->plane_hp;
  }

  weapon_range r;
  plane_sys* flight = nullptr;
  plane_info* target = nullptr;
};

TEST_P(weapon_template_test, the_barrels_carry_tracers_at_the_cut_speed_and_hidden_flashes) {
  machinegun_sys& gun = *flight->machinegun_sys;
  // Without this check an aircraft with no barrels would pass, as the loop would have nothing to
  // look at.
  ASSERT_FALSE(gun.weapon_fire.empty());
  for (std::size_t i = 0; i < gun.weapon_fire.size(); ++i) {
    auto* tracer = gun.weapon_fire[i]->get_component<particle_emitter>();
    ASSERT_NE(tracer, nullptr);
    // A tracer that lives d / 350 seconds ends at distance d only at this speed: for a target 35
    // ahead it lasts 0.1 s. Changing one number without the other would make tracers stop short or
    // overshoot.
    EXPECT_EQ(tracer->local_velocity, vec3(0, 0, 350)) << "tracers are cut at d / 350";
    // weapon_effect runs parallel to weapon_fire: entry i is the flash of barrel i, so both lists
    // need the same order.
    ASSERT_TRUE(gun.weapon_effect[i]);
    auto* flash = gun.weapon_effect[i]->get_component<renderer>();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->enabled());
  }
  EXPECT_GT(gun.machinegun_overheat_max, 0);
  EXPECT_GT(gun.machinegun_coolspeed, 0);
}

TEST_P(weapon_template_test, every_fitted_weapon_hurts_an_enemy_ahead) {
  machinegun_sys& gun = *flight->machinegun_sys;
  int barrels = static_cast<int>(gun.weapon_fire.size());
  int burst = damage_of([&] { flight->machinegun_firetime = 0.15f; }, 0.5);
  EXPECT_GT(burst, 0);
  // With two barrels of damage 3, each volley takes 6; a total of 9 would mean that one barrel
  // missed. The check above is needed as well, since 0 would also pass the remainder test.
  EXPECT_EQ(burst % (barrels * gun.machinegun_damage), 0) << "every barrel hits";

  // The remaining weapons are optional, and a template without one skips its block.
  if (flight->shootgun_sys) {
    EXPECT_GT(flight->shootgun_sys->shootgun_reload_max, 0);
    // Part of the cone may pass the target, so some damage is enough here, unlike the exact totals
    // asked of the sniper and the missiles.
    EXPECT_GT(damage_of([&] { flight->shootgun_fire(); }, 0.4), 0);
  }
  if (flight->sniper_sys) {
    sniper_sys& cannon = *flight->sniper_sys;
    EXPECT_GT(cannon.sniper_dis, 100);
    EXPECT_GT(cannon.sniper_reload_max, 0);
    // The target's surface is 35 ahead, so the hit lands after 35 / 500 = 0.07 s, well within the
    // wait.
    EXPECT_EQ(damage_of([&] { flight->sniper_fire(); }, 0.2), cannon.sniper_damage);
  }
  if (flight->missile_con) {
    missile_con& launcher = *flight->missile_con;
    ASSERT_TRUE(launcher.missile_obj);
    scene_object& m = *launcher.missile_obj;
    EXPECT_FALSE(m.active_self());
    EXPECT_EQ(m.tag(), "missile");
    auto* trigger = m.get_component<collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->is_trigger);
    ASSERT_NE(m.get_component<missile>(), nullptr);
    EXPECT_EQ(m.get_component<missile>()->trailrender.get(), m.get_component<trail_renderer>());
    int salvo = damage_of(
        [&] {
          // The frame is stepped inside the callback so that the launched copies can be inspected
          // while they fly; damage done in it still counts, because the hit points were read
          // before. An ASSERT that fails here leaves only the lambda, and the wait still follows.
          flight->missile_fire(true);
          r.frames(1);
          std::vector<scene_object*> launched = r.w.find_all_with_tag("missile");
          ASSERT_FALSE(launched.empty());
          for (scene_object* copy : launched) {
            auto* sound = copy->get_component<audio_source>();
            ASSERT_NE(sound, nullptr);
            EXPECT_TRUE(sound->is_playing()) << "each missile flies off with its launch sound";
          }
        },
        3.0);
    EXPECT_EQ(salvo, launcher.missile_count * launcher.damage) << "every missile homes in";
  }
}

// A flash is light, not a solid: it adds its colour (the glow pipeline), bright at its heart and
// fading to nothing at its tips, so no hard-edged shape shows.
void expect_soft_glow(const object_ref& flash, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(flash);
  auto* r = flash->get_component<renderer>();
  ASSERT_NE(r, nullptr);
  std::optional<mesh_data> mesh = basic_mesh(r->mesh);
  ASSERT_TRUE(mesh) << r->mesh;
  // The farthest vertex has to be known before any vertex can be judged, hence two passes. With a
  // reach of 2, vertices beyond 0.9 must be fully transparent, the one at the centre fully opaque,
  // and those between are left free.
  float reach = 0;
  for (const mesh_vertex& v : mesh->vertices) reach = std::max(reach, glm::length(v.position));
  for (const mesh_vertex& v : mesh->vertices) {
    float from_heart = glm::length(v.position);
    if (from_heart < 1e-4f) {
      EXPECT_FLOAT_EQ(v.colour.a, 1) << r->mesh << ": a dim heart";
    } else if (from_heart > reach * 0.45f) {
      EXPECT_EQ(v.colour.a, 0) << r->mesh << ": a hard edge";
    }
  }
  EXPECT_TRUE(glows(r->mesh)) << r->mesh << " is drawn as a solid";
}

TEST_P(weapon_template_test, every_muzzle_flash_is_a_soft_glow) {
  for (const object_ref& flash : flight->machinegun_sys->weapon_effect)
    expect_soft_glow(flash, "machine gun");
  if (flight->shootgun_sys) expect_soft_glow(flight->shootgun_sys->shootgun_spark, "shotgun");
  if (flight->sniper_sys) expect_soft_glow(flight->sniper_sys->sniper_fire_spark, "sniper");
}

// The template name becomes part of the test name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(content, weapon_template_test,
                         ::testing::ValuesIn(aircraft_template_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace af
