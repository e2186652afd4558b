/*
 * Fills small worlds with objects, builds a draw list from them and checks its mesh runs, terrain,
 * particles, trails, overlay and view. The shared fixture supplies a camera tagged as the main
 * one, plus helpers that add a renderer or a bursting emitter. A derived fixture also records an
 * object's position at two steps and moves time half a step on, so its tests can tell where an
 * object is drawn from where it stands.
 */
#include "platform/render/draw_list.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/interpolation.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"

namespace af {
namespace {

class draw_list_test : public ::testing::Test {
 protected:
  draw_list_test() {
    eye = w().create_object("eye");
    eye->set_tag(camera::main_tag);
    cam = eye->add_component<camera>();
  }
  world& w() { return tw.w; }
  // Each call refills the same list, so a reference kept from an earlier build shows the newer
  // contents.
  const draw_list& build(vec2 screen = {1280, 720}) {
    builder.build(w(), motion, screen, list);
    return list;
  }
  renderer* model(const char* name, std::string mesh, vec3 at = vec3(0)) {
    scene_object* o = w().create_object(name);
    o->set_position(at);
    auto* r = o->add_component<renderer>();
    r->mesh = std::move(mesh);
    return r;
  }
  // Continuous emission is off and the minimum equals the maximum, so the burst yields exactly
  // count particles. Both limits must be set before burst() is called.
  particle_emitter* emitter(vec3 at, vec4 colour, int count) {
    scene_object* o = w().create_object("emitter");
    o->set_position(at);
    auto* e = o->add_component<particle_emitter>();
    e->set_emitting(false);
    e->colour = colour;
    e->min_emission = e->max_emission = static_cast<float>(count);
    e->burst();
    return e;
  }

  test_world tw;
  scene_object* eye;
  camera* cam;
  interpolation motion;
  draw_list_builder builder;
  draw_list list;
};

// Each case below switches off just one of the three flags, so a failure points to the check that
// was missed.
struct hidden_case {
  const char* name;
  bool object_active, parent_active, enabled;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// hidden_case; failures then show the case's name instead of its raw bytes.
void PrintTo(const hidden_case& c, std::ostream* os) { *os << c.name; }

class draw_list_hidden : public draw_list_test,
                         public ::testing::WithParamInterface<hidden_case> {};

TEST_P(draw_list_hidden, hidden_renderers_are_absent) {
  const hidden_case& c = GetParam();
  scene_object* parent = w().create_object("parent");
  renderer* r = model("plane", "box");
  r->object().set_parent(parent);
  r->set_enabled(c.enabled);
  r->object().set_active(c.object_active);
  parent->set_active(c.parent_active);
  EXPECT_TRUE(build().runs.empty());
}

INSTANTIATE_TEST_SUITE_P(cases, draw_list_hidden,
                         ::testing::Values(hidden_case{"disabled", true, true, false},
                                           hidden_case{"inactive_object", false, true, true},
                                           hidden_case{"inactive_parent", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three fighters are created first, fourth and last, so a single run of 3 proves that
// instances are gathered by mesh and not merely joined when adjacent.
TEST_F(draw_list_test, one_mesh_is_one_run_and_runs_go_by_pipeline_texture_and_mesh) {
  model("a", "plane_fighter", {0, 0, 10});
  model("flame", "flame");
  model("clouds", "cloud");
  model("b", "plane_fighter", {5, 0, 10});
  model("crate", "box")->texture = "wood";
  model("c", "plane_fighter", {-5, 0, 10});
  const draw_list& l = build();
  ASSERT_EQ(l.runs.size(), 4u);
  EXPECT_EQ(l.runs[0].mesh, "plane_fighter");
  EXPECT_EQ(l.runs[0].count, 3u);
  // In creation order within the run.
  EXPECT_FLOAT_EQ(l.instances[l.runs[0].first + 1].model[3].x, 5);
  EXPECT_EQ(l.runs[1].mesh, "box");
  EXPECT_EQ(l.runs[1].texture, "wood");
  // See-through over the opaque, then added light over both.
  EXPECT_EQ(l.runs[2].pipeline, mesh_pipeline::blended);
  EXPECT_EQ(l.runs[3].pipeline, mesh_pipeline::glow);
  EXPECT_EQ(l.instances.size(), 6u);
}

// The object carries both a renderer and a terrain, so without special treatment it would be drawn
// twice.
TEST_F(draw_list_test, terrain_is_drawn_once_from_its_grid_not_as_a_mesh_run) {
  renderer* r = model("ground", "terrain");
  r->object().add_component<terrain>();
  const draw_list& l = build();
  ASSERT_EQ(l.terrains.size(), 1u);
  EXPECT_EQ(l.terrains[0].serial, r->object().serial());
  EXPECT_TRUE(l.runs.empty());
}

// Smoke and light are created alternately, nearest first, so neither the grouping nor the order
// can come from creation. Smoke holds 4 + 2 = 6 particles and glow 5 + 3 = 8, 14 in all.
TEST_F(draw_list_test, emitters_share_one_stream_per_material_smoke_far_to_near_then_light) {
  emitter({0, 0, 10}, {1, 0.8f, 0.3f, 1}, 5);
  emitter({0, 0, 20}, {0.2f, 0.2f, 0.2f, 0.6f}, 4);
  emitter({0, 0, 40}, {1, 0.5f, 0.1f, 1}, 3);
  emitter({0, 0, 80}, {0.3f, 0.3f, 0.3f, 0.6f}, 2);
  const draw_list& l = build();
  ASSERT_EQ(l.particle_runs.size(), 2u);
  EXPECT_EQ(l.particle_runs[0].material, particle_material::smoke);
  EXPECT_EQ(l.particle_runs[0].count, 6u);
  EXPECT_EQ(l.particle_runs[1].material, particle_material::glow);
  EXPECT_EQ(l.particle_runs[1].count, 8u);
  EXPECT_EQ(l.particles.size(), 14u);
  // The farther smoke first, so nearer smoke blends over it.
  EXPECT_FLOAT_EQ(l.particles[l.particle_runs[0].first].centre.z, 80);
}

TEST_F(draw_list_test, fast_particles_streak_along_their_flight) {
  particle_emitter* e = emitter({0, 0, 10}, {1, 0.9f, 0.4f, 1}, 0);
  e->local_velocity = {0, 0, 350};
  // The emission limits are still 0 here, so this burst adds nothing; the one particle counted
  // below comes from the burst after they are raised to 1.
  e->burst();
  e->min_emission = e->max_emission = 1;
  e->burst();
  const draw_list& l = build();
  ASSERT_EQ(l.particles.size(), 1u);
  EXPECT_GT(l.particles[0].stretch.z, 1);
  EXPECT_FLOAT_EQ(l.particles[0].stretch.x, 0);
}

TEST_F(draw_list_test, trail_runs_from_start_width_at_the_head_to_end_width_at_the_tail) {
  scene_object* o = w().create_object("missile");
  o->set_position({0, 0, 50});
  auto* t = o->add_component<trail_renderer>();
  t->time = 1;
  t->start_width = 0.5f;
  t->end_width = 3;
  // Eleven steps of 0.1 s outlast the trail's 1 s, so its tail has aged to nearly the full time by
  // the end.
  for (int i = 0; i < 11; ++i) {
    o->set_position({static_cast<float>(i), 0, 50});
    tw.w.step(0.1);  // the trail records after the frame's movement
  }
  const draw_list& l = build();
  ASSERT_GE(l.trails.size(), 6u);
  auto width_at = [](const trail_vertex& a, const trail_vertex& b) {
    return glm::length(a.position - b.position);
  };
  // Each segment is two triangles: oldest edge (0, 1), newest edge (2, 5).
  const trail_vertex* oldest = &l.trails[0];
  const trail_vertex* newest = &l.trails[l.trails.size() - 6];
  // The tolerance is loose because points lie 0.1 s apart: on an even taper, a last point aged 0.9
  // s is 0.5 + 2.5 * 0.9 = 2.75 wide.
  EXPECT_NEAR(width_at(oldest[0], oldest[1]), 3, 0.3f);
  EXPECT_NEAR(width_at(newest[2], newest[5]), 0.5f, 1e-3f);
  EXPECT_NEAR(newest[2].position.x, 10, 1e-3f);
}

TEST_F(draw_list_test, overlay_keeps_creation_order_so_a_label_lies_between_two_pictures) {
  scene_object* back = w().create_object("back");
  back->add_component<ui_image>()->rect = {100, 100, 200, 50};
  scene_object* text = w().create_object("text");
  text->add_component<ui_label>()->text = "OK";
  scene_object* front = w().create_object("front");
  front->add_component<ui_image>()->rect = {150, 100, 200, 50};
  // Walking the tree would give back, front, text and put the label on top of both pictures.
  text->set_parent(front);  // tree order differs from creation order
  const draw_list& l = build();
  ASSERT_EQ(l.overlay.size(), 3u);
  EXPECT_EQ(l.overlay[0].what, overlay_item::kind::picture);
  EXPECT_EQ(l.overlay[1].what, overlay_item::kind::text);
  EXPECT_FLOAT_EQ(l.overlay[2].rect.x, 150);
}

// Layout is in units of a 720-high screen, so 1080 scales by 1.5: 640 becomes 960 and font size 40
// becomes 60. The gauge's width also takes its local scale, 160 * 0.25 * 1.5 = 60, while its left
// edge only moves to 225.
TEST_F(draw_list_test, labels_and_gauges_scale_with_the_screen_height) {
  auto* label = w().create_object("title")->add_component<ui_label>();
  label->text = "任务成功!";
  label->position = {640, 500};
  label->font_size = 40;
  scene_object* bar = w().create_object("bar");
  bar->add_component<ui_image>()->rect = {150, 600, 160, 16};
  bar->set_local_scale({0.25f, 1, 1});  // a quarter-full gauge
  const draw_list& l = build({1920, 1080});
  ASSERT_EQ(l.overlay.size(), 2u);
  EXPECT_FLOAT_EQ(l.overlay[0].text.position.x, 960);
  EXPECT_FLOAT_EQ(l.overlay[0].text.position.y, 750);
  EXPECT_FLOAT_EQ(l.overlay[0].text.size, 60);
  EXPECT_EQ(l.overlay[1].rect, vec4(225, 900, 60, 24));
}

TEST_F(draw_list_test, scene_assets_include_what_is_hidden_so_a_panel_opens_without_a_stall) {
  scene_object* panel = w().create_object("panel");
  panel->add_component<ui_image>()->texture = "ui/panel";
  auto* caption = w().create_object("caption")->add_component<ui_label>();
  caption->text = "开始";
  caption->font_size = 40;
  caption->object().set_parent(panel);
  renderer* r = model("plane", "player_0");
  r->texture = "noise";
  r->set_enabled(false);
  panel->set_active(false);
  // The lists hold string_view, which owns no characters, so the viewed strings must outlive them.
  scene_assets assets;
  draw_list_builder::collect_assets(w(), {1920, 1080}, assets);
  EXPECT_EQ(assets.textures, (std::vector<std::string_view>{"ui/panel", "noise"}));
  EXPECT_EQ(assets.meshes, (std::vector<std::string_view>{"player_0"}));
  ASSERT_EQ(assets.texts.size(), 1u);
  EXPECT_EQ(assets.texts[0].text, "开始");
  EXPECT_FLOAT_EQ(assets.texts[0].size, 60);  // as drawn on this screen
}

TEST_F(draw_list_test, view_projection_puts_points_where_the_camera_says) {
  // The camera takes its aspect from the input's screen size and build() gets its own argument;
  // the two must agree for the pixels to match.
  w().input.set_screen_size(1600, 900);
  eye->set_position({10, 40, -30});
  eye->set_euler_angles({20, 35, 8});
  cam->field_of_view = 50;
  const draw_list& l = build({1600, 900});
  mat4 vp = l.view.projection * l.view.view;
  const vec3 points[] = {{10, 30, 0}, {40, 10, 60}, {-20, 50, 20}, {12, 38, -20}};
  for (vec3 p : points) {
    vec3 expected = cam->world_to_screen_point(p);
    // Behind the eye the divide by w would mirror the point, so only points beyond the near plane
    // are compared.
    if (expected.z <= cam->near_clip) continue;
    vec4 clip = vp * vec4(p, 1);
    vec2 ndc = vec2(clip) / clip.w;
    vec2 pixels = (ndc + 1.0f) * 0.5f * vec2(1600, 900);
    EXPECT_NEAR(pixels.x, expected.x, 0.05f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(pixels.y, expected.y, 0.05f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(clip.w, expected.z, 1e-3f);
  }
}

// Bodies without a physics system: the test moves them between recorded steps.
class draw_list_motion : public draw_list_test {
 protected:
  // The order matters: record, move, record, then advance time without recording. Moving 0.2 at 10
  // units a second makes a step 0.02 s long, so 0.01 s more is a fraction of 0.5.
  draw_list_motion() {
    plane = model("plane", "plane_fighter", {0, 100, 0})->object().root().get_component<renderer>();
    body = plane->object().add_component<rigid_body>();
    body->set_velocity({10, 0, 0});
    motion.record(w());
    plane->object().set_position({0.2f, 100, 0});  // one step at 10 units a second
    motion.record(w());
    tw.w.step(0.01);  // half a step past the last one
  }
  // The plane is the only renderer here, so the first instance of the first run is its own; at()
  // throws if nothing was drawn.
  vec3 drawn_plane() {
    const draw_list& l = build();
    return vec3(l.instances.at(l.runs.at(0).first).model[3]);
  }
  renderer* plane;
  rigid_body* body;
};

TEST_F(draw_list_motion, a_body_is_drawn_between_its_last_two_steps) {
  EXPECT_DOUBLE_EQ(w().step_fraction(), 0.5);
  EXPECT_NEAR(drawn_plane().x, 0.1f, 1e-5f);
}

// Only the recorded movement is blended. The unrecorded offset is added whole, so y reaches 101 at
// once while x stays halfway at 0.1.
TEST_F(draw_list_motion, a_move_by_code_after_the_step_carries_over) {
  plane->object().translate({0, 1, 0});  // a hit jolt
  vec3 p = drawn_plane();
  EXPECT_NEAR(p.x, 0.1f, 1e-5f);
  EXPECT_NEAR(p.y, 101, 1e-4f);
}

// At 10 units a second a step explains about 0.2 units, not 300. Blending would draw the plane
// near 150, a place it never was.
TEST_F(draw_list_motion, a_jump_its_velocity_cannot_explain_is_drawn_where_it_lands) {
  plane->object().set_position({300, 100, 0});  // respawned
  motion.record(w());
  EXPECT_NEAR(drawn_plane().x, 300, 1e-4f);
}

TEST_F(draw_list_motion, the_camera_rides_with_what_it_follows) {
  eye->set_position({0, 102, -7});
  cam->follow = &plane->object();
  // The plane stands at 0.2 but is drawn at 0.1, so the eye shifts by the same -0.1 and the
  // distance between them holds steady on screen.
  EXPECT_NEAR(build().view.eye.x, -0.1f, 1e-5f);
  cam->follow = {};
  EXPECT_NEAR(build().view.eye.x, 0, 1e-6f);
}

TEST_F(draw_list_motion, a_destroyed_body_is_forgotten_and_not_drawn) {
  w().destroy(&plane->object());
  // Recording again is what lets the destroyed body's entry go; the plane and body pointers must
  // not be used from here on.
  motion.record(w());
  EXPECT_EQ(motion.size(), 0u);
  EXPECT_TRUE(build().runs.empty());
}

}  // namespace
}  // namespace af
