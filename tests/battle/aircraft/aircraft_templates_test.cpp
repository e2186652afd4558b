// The shipped aircraft templates: they load, fly, and their parts fit the code's assumptions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "aircraft_fixture.h"
#include "battle/aircraft/machinegun_sys.h"
#include "battle/aircraft/missile_con.h"
#include "battle/aircraft/shootgun_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/render/aircraft_recipe.h"
#include "platform/render/mesh_library.h"
#include "platform/render/renderer.h"
#include "presentation/luoxuanjiang.h"
#include "presentation/weiyan_con.h"
#include "test_world.h"

namespace af {
namespace {

// Runs each test on a fresh copy of the template named by the parameter, set at height 150 without
// rotation. Physics and the effects object are in the world before the aircraft is made. The
// component pointers come from the copy's root and are null if the template lacks them, which the
// wiring test checks first.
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
  // The flight and health components refer to each other, and both directions must lead back to
  // this same copy, not to the template or another aircraft.
  EXPECT_EQ(health->plane_sys.get(), flight);
  EXPECT_EQ(flight->plane_info.get(), health);
  ASSERT_TRUE(flight->machinegun_sys);
  // The barrels are the children of the machine gun's object, and at least two are required.
  EXPECT_GE(flight->machinegun_sys->object().children().size(), 2u);
  ASSERT_TRUE(flight->plane_body);
  EXPECT_NEAR(flight->body_pitch(), plane_sys::body_rest_pitch, 1e-3f);
  scene_object* model = flight->plane_body->find_child("model");
  ASSERT_NE(model, nullptr);
  // The body rests pitched, so the model below it has to cancel that pitch. A dot product above
  // 0.9999 allows less than one degree between the two forward directions.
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
  // The shotgun and the sniper gun are optional, and their own object counts as the muzzle, unlike
  // the machine gun with its child barrels.
  if (flight->shootgun_sys) muzzles.push_back(&flight->shootgun_sys->object());
  if (flight->sniper_sys) muzzles.push_back(&flight->sniper_sys->object());
  // Measured from the root's position with 0.2 to spare: a hull of radius 1 needs each muzzle
  // closer than 0.8.
  for (scene_object* m : muzzles)
    EXPECT_LT(distance(m->position(), root->position()), hull->radius - 0.2f) << m->name();
}

TEST_P(aircraft_template_test, flies_for_both_sides) {
  // The same aircraft flies on under the second setting, so the start point is taken again each
  // time round.
  for (bool computer : {true, false}) {
    root->get_component<ai_sys>()->set_enabled(computer);
    vec3 start = root->position();
    t.step(3.0);
    ASSERT_TRUE(object_ref(root)) << (computer ? "computer" : "player");
    // Straight-line distance, so turning costs some of it. At speed 20 a straight flight could
    // cover 60 in this step, and more than 40 is asked for.
    EXPECT_GT(distance(root->position(), start), 2 * flight->plane_speed);
    // Full health at the end shows that the aircraft neither shot itself nor was hurt by a
    // collision on the way.
    EXPECT_EQ(health->plane_hp, health->max_hp);
  }
}

TEST_P(aircraft_template_test, draws_only_meshes_the_library_has) {
  log_service log;
  mesh_library library(AIRFIGHT_CONTENT_DIR, log);
  for (renderer* r : root->get_components_in_children<renderer>(true))
    EXPECT_NE(library.find(r->mesh), nullptr) << r->object().name() << " draws " << r->mesh;
  scene_object* model = flight->plane_body->find_child("model");
  ASSERT_NE(model, nullptr);
  // The body mesh goes by the template's own name, so a new template needs a mesh of the same
  // name.
  EXPECT_EQ(model->get_component<renderer>()->mesh, GetParam());
}

// A propeller on every propeller mount and a flame on every nozzle, twins included.
TEST_P(aircraft_template_test, turns_a_propeller_or_burns_a_flame_on_each_engine_mount) {
  aircraft_recipe recipe = load_aircraft_recipe(std::filesystem::path(AIRFIGHT_CONTENT_DIR) /
                                                "meshes" / (GetParam() + ".json"));
  std::size_t mounts = 0;
  // A mount off the centre line stands for a mirrored pair and counts twice. Mounts at x = 0 and x
  // = 2 therefore call for three propellers or flames.
  for (vec3 m : recipe.engine.mounts) mounts += std::abs(m.x) > 1e-4f ? 2 : 1;
  scene_object* model = flight->plane_body->find_child("model");
  std::size_t propellers = 0, flames = 0;
  // Looks at the model's direct children only; a propeller or flame nested deeper would not be
  // counted.
  for (scene_object* part : model->children()) {
    if (part->get_component<luoxuanjiang>()) {
      ++propellers;
      EXPECT_EQ(part->get_component<renderer>()->mesh, "propeller");
    }
    if (part->get_component<weiyan_con>()) {
      ++flames;
      EXPECT_EQ(part->get_component<renderer>()->mesh, "flame");
      // Turned round: the flame trails behind the aircraft.
      EXPECT_LT(glm::dot(part->forward(), root->forward()), -0.999f);
    }
  }
  bool propeller = recipe.engine.kind == aircraft_recipe::engine_kind::propeller;
  // A recipe has one engine kind, so the other kind's count must be exactly zero, not just
  // smaller.
  EXPECT_EQ(propellers, propeller ? mounts : 0);
  EXPECT_EQ(flames, propeller ? 0 : mounts);
}

// Gives 22 names to each of the five parameterised tests, 110 runs in all. The name doubles as the
// test's suffix, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(content, aircraft_template_test,
                         ::testing::ValuesIn(aircraft_template_names()),
                         [](const auto& info) { return info.param; });

// Reads the value stored on the template itself, so no aircraft has to be made or stepped.
float speed_of(test_world& t, const std::string& name) {
  return t.w.template_named(name).get_component<plane_sys>()->plane_speed;
}
int hp_of(test_world& t, const std::string& name) {
  return t.w.template_named(name).get_component<plane_info>()->max_hp;
}

TEST(aircraft_templates, enemies_grow_stronger_and_every_missile_target_is_slower_than_a_missile) {
  test_world t;
  // Written out here and not read from any missile, so it has to be kept in step with the missiles
  // by hand.
  constexpr float slowest_missile = 25;
  // Each enemy must have strictly more health than the one before, which makes enemy_9 the
  // strongest; the bosses below then need comparing with that one alone.
  for (int i = 1; i < 10; ++i)
    EXPECT_GT(hp_of(t, "enemy_" + std::to_string(i)), hp_of(t, "enemy_" + std::to_string(i - 1)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_GT(hp_of(t, "boss_" + std::to_string(i)), hp_of(t, "enemy_9"));
    EXPECT_LT(speed_of(t, "boss_" + std::to_string(i)), slowest_missile);
  }
  for (int i = 0; i < 10; ++i)
    EXPECT_LT(speed_of(t, "enemy_" + std::to_string(i)), slowest_missile);
}

// What the renderer shows of a model: its vertex colours times the renderer's tint, weighted by
// triangle area, and its size as drawn.
struct model_look {
  // Holds a weighted sum while the triangles are walked and becomes an average only after the
  // division by the total weight.
  vec3 colour{0};
  float length = 0;
};

model_look look_of(test_world& t, mesh_library& library, const std::string& name) {
  scene_object* model = t.w.template_named(name).find_child("plane_body/model");
  auto* r = model->get_component<renderer>();
  const mesh_data& m = *library.find(r->mesh);
  model_look look;
  float area = 0, lo = 1e9f, hi = -1e9f;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    // The first corner's colour stands for the whole triangle; the other two corners give only
    // their positions.
    const mesh_vertex& a = m.vertices[m.indices[i]];
    vec3 b = m.vertices[m.indices[i + 1]].position, c = m.vertices[m.indices[i + 2]].position;
    // The cross product's length is twice the triangle's area. The factor cancels, since the same
    // weights are summed for the division: weights 6 and 2 with colours 1 and 0 average 0.75.
    float da = glm::length(glm::cross(b - a.position, c - a.position));
    look.colour += vec3(a.colour) * vec3(r->colour) * da;
    area += da;
  }
  for (const mesh_vertex& v : m.vertices) {
    lo = std::min(lo, v.position.z);
    hi = std::max(hi, v.position.z);
  }
  look.colour /= area;
  // Extent along z in mesh units times the model's own scale: from -2 to 3 at scale 2 gives 10.
  // Scales further up the tree are left out.
  look.length = (hi - lo) * model->local_scale().z;
  return look;
}

// Players light and blue-grey, enemies warm (olive, desert, dark red) and darker, bosses the
// darkest of all and longer than any other aircraft.
TEST(aircraft_templates, sides_read_apart_by_colour_and_bosses_by_size_and_darkness) {
  test_world t;
  log_service log;
  mesh_library library(AIRFIGHT_CONTENT_DIR, log);
  // The weights add up to 1, so white gives 1 and black 0, the values from which darkest and
  // lightest start.
  auto luminance = [](vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  struct side {
    float darkest = 1, lightest = 0, longest = 0, shortest = 1e9f;
  };
  std::map<std::string, side> sides;
  for (const std::string& name : aircraft_template_names()) {
    model_look look = look_of(t, library, name);
    bool player = name.starts_with("player");
    if (player)
      EXPECT_GT(look.colour.b, look.colour.r) << name;
    else
      EXPECT_GT(look.colour.r, look.colour.b) << name;
    // The part before the underscore is the key, so player_0 to player_5 share one record, made
    // with its starting values on first use.
    side& s = sides[name.substr(0, name.find('_'))];
    s.darkest = std::min(s.darkest, luminance(look.colour));
    s.lightest = std::max(s.lightest, luminance(look.colour));
    s.longest = std::max(s.longest, look.length);
    s.shortest = std::min(s.shortest, look.length);
  }
  // Compares extremes, not averages: even the darkest player must be lighter than the lightest
  // enemy, so the ranges cannot overlap.
  EXPECT_GT(sides["player"].darkest, sides["enemy"].lightest);
  EXPECT_GT(sides["enemy"].darkest, sides["boss"].lightest);
  EXPECT_GT(sides["boss"].shortest, std::max(sides["player"].longest, sides["enemy"].longest));
}

TEST(aircraft_templates, some_fly_propellers_and_some_jets) {
  int propellers = 0, jets = 0;
  for (const std::string& name : aircraft_template_names()) {
    aircraft_recipe r = load_aircraft_recipe(std::filesystem::path(AIRFIGHT_CONTENT_DIR) /
                                             "meshes" / (name + ".json"));
    (r.engine.kind == aircraft_recipe::engine_kind::propeller ? propellers : jets) += 1;
  }
  // Of the 22 aircraft at least six must be of each kind, which leaves ten free to be either.
  EXPECT_GE(propellers, 6);
  EXPECT_GE(jets, 6);
}

TEST(aircraft_templates, players_differ_in_their_weapon_sets) {
  test_world t;
  int without_shotgun = 0, without_sniper = 0, without_missiles = 0;
  for (int i = 0; i < 6; ++i) {
    auto* f = t.w.template_named("player_" + std::to_string(i)).get_component<plane_sys>();
    // An empty weapon reference adds one, so each count is the number of players that lack the
    // weapon.
    without_shotgun += !f->shootgun_sys;
    without_sniper += !f->sniper_sys;
    without_missiles += !f->missile_con;
    if (f->missile_con) {
      EXPECT_GT(f->missile_count, 0);
    }
  }
  // At least one player must lack each weapon, though one player may lack several; a set given to
  // all six players would fail here.
  EXPECT_GT(without_shotgun, 0);
  EXPECT_GT(without_sniper, 0);
  EXPECT_GT(without_missiles, 0);
}

}  // namespace
}  // namespace af
