/*
 * Tests the scenery of the menu: a globe turned by dragging, a drifting cloud layer, a swaying
 * display aircraft, and the manager that picks a background, a sky and a fog. The globe tests feed
 * pointer input and step frame by frame, reading both the component's fields and the yaw really
 * turned. The manager tests build a menu from a seed, with templates that differ in rotation or
 * colour so a copy can be traced to its source. Later tests load the real menu scene and check the
 * meshes and the earth texture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/render/basic_meshes.h"
#include "platform/render/generated_texture.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/reflection_probe.h"
#include "platform/render/render_settings.h"
#include "presentation/back_manager.h"
#include "presentation/back_plane_rot.h"
#include "presentation/back_rot.h"
#include "presentation/earth_cloud.h"
#include "presentation/earth_rot.h"
#include "test_world.h"

namespace af {
namespace {

// Degrees turned between two yaw readings, taking the shorter way round.
float yaw_step(float before, float after) {
  // Adding 540 keeps the dividend positive for readings from 0 to 360, since fmod would keep a
  // negative sign. From 359 to 1 it gives 182 - 180 = 2, and from 1 to 359 it gives 178 - 180 =
  // -2.
  return std::fmod(after - before + 540.0f, 360.0f) - 180.0f;
}

class earth_rot_test : public ::testing::Test {
 protected:
  void SetUp() override {
    globe = t.w.create_object("globe");
    spin = globe->add_component<earth_rot>();
    spin->speed_damp = 0.5f;
    // This first frame lets the component start before a test touches the pointer or its fields.
    t.frames(1);
  }
  // Steps one frame and returns the yaw it turned.
  float frame() {
    float before = globe->euler_angles().y;
    t.frames(1);
    return yaw_step(before, globe->euler_angles().y);
  }
  test_world t;
  scene_object* globe = nullptr;
  earth_rot* spin = nullptr;
};

struct range_case {
  int height;
  float range;
};

void PrintTo(const range_case& c, std::ostream* os) { *os << "height " << c.height; }

class touch_range_test : public ::testing::TestWithParam<range_case> {};

TEST_P(touch_range_test, full_deflection_is_a_sixth_of_the_screen_height_in_whole_pixels) {
  test_world t;
  // The size must be in place before the first frame, because the component derives touch_range
  // from it.
  t.w.input.set_screen_size(1280, GetParam().height);
  auto* spin = t.w.create_object("globe")->add_component<earth_rot>();
  t.frames(1);
  EXPECT_FLOAT_EQ(spin->touch_range, GetParam().range);
}

// The last two heights do not divide evenly and show the rounding down: 725 / 6 = 120.83 gives
// 120, and 479 / 6 = 79.83 gives 79.
INSTANTIATE_TEST_SUITE_P(screens, touch_range_test,
                         ::testing::Values(range_case{720, 120}, range_case{1080, 180},
                                           range_case{725, 120}, range_case{479, 79}),
                         [](const auto& info) { return std::to_string(info.param.height); });

TEST_F(earth_rot_test,
       a_flick_to_the_right_spins_towards_negative_yaw_at_most_100_degrees_a_second) {
  t.w.input.mouse_move({640, 360});
  t.w.input.mouse_down();
  // A frame with the pointer down at its starting place comes first, so that the jump that follows
  // counts as a drag from there.
  frame();
  float fastest = 0;
  for (int i = 0; i < 150; ++i) {
    t.w.input.mouse_move({640.0f + 2000.0f, 360 - 900.0f});  // far past the range each frame
    float turned = frame();
    ASSERT_LE(std::abs(spin->move_dir.x), spin->touch_range);
    ASSERT_LE(std::abs(spin->move_dir.y), spin->touch_range);
    ASSERT_LE(turned, 1e-4f) << "frame " << i;
    // At 0.02 seconds a frame, the limit of 100 degrees a second is 2 degrees a frame.
    ASSERT_LE(-turned / 0.02f, 100.0f + 1e-3f);
    fastest = std::max(fastest, -turned / 0.02f);
  }
  // A globe that never moved would satisfy the upper limits too, so a minimum speed is asked for
  // as well.
  EXPECT_GT(fastest, 40.0f);
  // The field has a lower ceiling than the measured turn: rot_speed stays within 50 while the yaw
  // may change at up to 100 degrees a second.
  EXPECT_LE(spin->rot_speed, 50.0f);
}

// The damping eases towards 2 while the pointer is held and 0.5 after, at 3 x dt a frame.
struct damping_case {
  const char* name;
  bool held;
  float from, after_one_frame;
  friend void PrintTo(const damping_case& c, std::ostream* os) { *os << c.name; }
};

// Takes the started globe from earth_rot_test and adds only the parameter, so each case begins
// from the same state.
class earth_rot_damping : public earth_rot_test,
                          public ::testing::WithParamInterface<damping_case> {};

TEST_P(earth_rot_damping, eases_at_3_times_the_frame_duration) {
  const damping_case& c = GetParam();
  if (c.held) t.w.input.mouse_down();
  // Set just before the measured frame, so the result depends on a single step of easing from a
  // known value.
  spin->speed_damp = c.from;
  frame();
  EXPECT_NEAR(spin->speed_damp, c.after_one_frame, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    pointer, earth_rot_damping,
    ::testing::Values(damping_case{"held", true, 0.5f, 0.5f + 1.5f * 3 * 0.02f},
                      damping_case{"released", false, 2, 2 - 1.5f * 3 * 0.02f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(earth_rot_test, a_pointer_held_still_lets_the_deflection_fade_and_the_spin_slow) {
  t.w.input.mouse_move({640, 360});
  t.w.input.mouse_down();
  frame();
  // The pointer moves 100 pixels once and then rests for 3000 frames, which is 60 seconds. Any
  // later drop in move_dir comes from the origin moving, not from the pointer.
  t.w.input.mouse_move({740, 360});
  float peak = 0, last_dir = 1e9f;
  for (int i = 0; i < 3000; ++i) {
    frame();
    // Guards the meaning of the test: a release would also clear the deflection, and the fade
    // would then prove nothing.
    ASSERT_TRUE(t.w.input.pointer_held());
    ASSERT_LE(spin->move_dir.x, last_dir + 1e-4f) << "the origin creeps towards the pointer";
    last_dir = spin->move_dir.x;
    // The speed first climbs and then dies away, so its highest value has to be caught along the
    // way.
    peak = std::max(peak, spin->rot_speed);
  }
  EXPECT_GT(peak, 10.0f);
  EXPECT_LT(spin->move_dir.x, 1.0f);
  EXPECT_LT(spin->rot_speed, 1.0f);
  EXPECT_NEAR(spin->speed_damp, 2.0f, 1e-3f);
}

TEST_F(earth_rot_test, after_release_the_globe_coasts_on_and_eases_to_a_stop) {
  t.w.input.mouse_move({640, 360});
  t.w.input.mouse_down();
  frame();
  t.w.input.mouse_move({1000, 360});
  for (int i = 0; i < 50; ++i) frame();
  const float at_release = spin->rot_speed;
  // The coasting checks need a globe that is clearly spinning when the pointer lets go.
  ASSERT_GT(at_release, 20.0f);
  t.w.input.mouse_up();
  frame();
  // Release clears the deflection and its origin at once, so the turning that follows is left-over
  // speed alone.
  EXPECT_EQ(spin->move_dir, vec2(0, 0));
  EXPECT_EQ(spin->move_org, vec2(0, 0));
  float last = spin->rot_speed;
  for (int i = 0; i < 50; ++i) {
    ASSERT_LT(frame(), 0.0f) << "still turning the same way, frame " << i;
    ASSERT_LT(spin->rot_speed, last);
    last = spin->rot_speed;
  }
  // Held, the response rate is 2: a second of it would leave at most e^-2 of the speed.
  EXPECT_GT(last, at_release * std::exp(-2.0f) * 1.5f) << "the release rate is the slow one";
  // Another 60 seconds lets the speed run out and the damping settle from its held value back to
  // 0.5.
  for (int i = 0; i < 3000; ++i) frame();
  EXPECT_LT(spin->rot_speed, 0.05f);
  EXPECT_NEAR(spin->speed_damp, 0.5f, 1e-3f);
}

TEST(earth_cloud_test, the_cloud_layer_turns_two_degrees_a_second_whatever_its_tilt) {
  test_world t;
  scene_object* clouds = t.w.create_object("clouds");
  clouds->set_euler_angles({10, 30, 0});
  clouds->add_component<earth_cloud>();
  t.step(5);
  EXPECT_NEAR(clouds->euler_angles().y, 40.0f, 1e-2f);
  // An unchanged tilt shows that the layer turns about the world's vertical. Ten degrees about its
  // own tilted axis would have brought the 10 down to about 9.85.
  EXPECT_NEAR(clouds->euler_angles().x, 10.0f, 1e-2f);
}

TEST(back_plane_rot_test, the_display_aircraft_sways_about_up_then_right_then_forward) {
  test_world t;
  scene_object* plane = t.w.create_object("plane");
  plane->set_local_euler_angles({0, 90, 0});
  plane->add_component<back_plane_rot>();
  quat expected = plane->local_rotation();
  for (int i = 0; i < 200; ++i) {
    t.frames(1);
    // Read after the frame, so the sines use the same time as the component did in that frame.
    const float s = t.w.time.time(), dt = 0.02f;
    // Multiplying on the right turns about the aircraft's own axes. Rotations do not commute, so
    // the order of the three factors is part of what is checked.
    expected = expected * quat_angle_axis(2.75f * std::sin(0.3f * s) * dt, vec3(0, 1, 0)) *
               quat_angle_axis(0.34f * std::sin(-0.2f * s) * dt, vec3(1, 0, 0)) *
               quat_angle_axis(8.26f * std::sin(0.65f * s) * dt, vec3(0, 0, 1));
  }
  quat got = plane->local_rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value; a dot product
  // near 1 means the two agree.
  EXPECT_GT(std::abs(glm::dot(got, expected)), 1 - 1e-5f);
}

// A menu with `backs` backgrounds and `skies` skies (each its own zenith colour) and `fogs`
// fog colours, dressed from one seed.
struct dressed {
  test_world t;
  back_manager* manager = nullptr;
  reflection_probe* probe = nullptr;
  std::vector<scene_object*> back_templates, sky_templates;

  dressed(int backs, int skies, int fogs, std::uint64_t seed) {
    // Seeding comes before anything is created, so the choices made in later frames depend on the
    // seed alone.
    t.w.random.reseed(seed);
    scene_object* o = t.w.create_object("scenery");
    manager = o->add_component<back_manager>();
    probe = t.w.create_object("probe")->add_component<reflection_probe>();
    manager->reflectionprobe = probe;
    for (int i = 0; i < backs; ++i) {
      back_templates.push_back(t.w.create_object("back_" + std::to_string(i)));
      // Each template gets its own rotation, 10, 20 and so on, and a position off the origin. A
      // copy can then show that it takes over the first and not the second.
      back_templates.back()->set_euler_angles({0, 10.0f * static_cast<float>(i + 1), 0});
      back_templates.back()->set_position({5, 5, 5});
      manager->back_all.push_back(back_templates.back());
    }
    for (int i = 0; i < skies; ++i) {
      sky_templates.push_back(t.w.create_object("sky_" + std::to_string(i)));
      auto* s = sky_templates.back()->add_component<render_settings>();
      s->sky_colour = vec4(static_cast<float>(i) / 10, 0, 0, 1);
      // Zero lies below the range the manager picks from, so a density above it shows that the fog
      // step has run.
      s->fog_density = 0;
      manager->sky_all.push_back(sky_templates.back());
    }
    for (int i = 0; i < fogs; ++i)
      manager->fog_color.push_back(vec4(0, static_cast<float>(i + 1) / 10, 0, 1));
  }
  // The copies of templates named `prefix`N, as (N, copy).
  std::vector<std::pair<int, scene_object*>> copies(const std::string& prefix) const {
    // Copies keep the name of their template, so the number after the prefix tells which one was
    // chosen: "back_1" gives 1. The templates are roots with the same names and are left out by
    // pointer.
    std::vector<std::pair<int, scene_object*>> out;
    std::vector<scene_object*> templates = prefix == "sky_" ? sky_templates : back_templates;
    for (scene_object* r : t.w.roots())
      if (r->name().starts_with(prefix) &&
          std::find(templates.begin(), templates.end(), r) == templates.end())
        out.push_back({std::stoi(r->name().substr(prefix.size())), r});
    return out;
  }
};

TEST(back_manager_test, background_then_sky_then_fog_and_probe_one_frame_apart) {
  dressed d(2, 3, 3, 7);
  d.t.frames(1);
  ASSERT_EQ(d.copies("back_").size(), 1u);
  EXPECT_TRUE(d.copies("sky_").empty());
  d.t.frames(1);
  auto skies = d.copies("sky_");
  ASSERT_EQ(skies.size(), 1u);
  // The sky has just been copied and still carries its template's density; the fog and the probe
  // follow in the next frame.
  EXPECT_EQ(skies[0].second->get_component<render_settings>()->fog_density, 0);
  EXPECT_EQ(d.probe->captures, 0);
  d.t.frames(1);
  EXPECT_GT(skies[0].second->get_component<render_settings>()->fog_density, 0);
  EXPECT_EQ(d.probe->captures, 1);
  // Twenty more frames show that the dressing happens once and does not repeat.
  d.t.frames(20);
  EXPECT_EQ(d.copies("back_").size(), 1u);
  EXPECT_EQ(d.copies("sky_").size(), 1u);
  EXPECT_EQ(d.probe->captures, 1);
}

TEST(back_manager_test, copies_sit_at_the_origin_with_their_templates_rotation) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    dressed d(2, 1, 1, seed);
    d.t.frames(3);
    auto [i, copy] = d.copies("back_").at(0);
    EXPECT_EQ(copy->position(), vec3(0));
    EXPECT_GT(std::abs(glm::dot(copy->rotation(), d.back_templates[i]->rotation())), 1 - 1e-6f);
  }
}

TEST(back_manager_test, the_fog_takes_the_chosen_skys_colour_and_a_density_in_range) {
  std::set<int> skies_seen, backs_seen;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    dressed d(2, 3, 3, seed);
    d.t.frames(3);
    auto [s, sky] = d.copies("sky_").at(0);
    skies_seen.insert(s);
    backs_seen.insert(d.copies("back_").at(0).first);
    const render_settings* r = sky->get_component<render_settings>();
    // The fog colour is looked up with the index of the chosen sky, not drawn separately: sky 2
    // must bring the green of 0.3.
    EXPECT_EQ(r->fog_colour, d.manager->fog_color[static_cast<std::size_t>(s)]) << seed;
    EXPECT_EQ(r->sky_colour, vec4(static_cast<float>(s) / 10, 0, 0, 1));
    EXPECT_GE(r->fog_density, back_manager::min_fog_density);
    EXPECT_LE(r->fog_density, back_manager::max_fog_density);
  }
  // Forty seeds must between them reach all three skies and both backgrounds, which catches a
  // choice that can never pick the last entry.
  EXPECT_EQ(skies_seen.size(), 3u);
  EXPECT_EQ(backs_seen.size(), 2u);
}

TEST(back_manager_test, one_background_and_one_sky_still_give_a_fog_density_that_varies) {
  std::set<float> densities;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    dressed d(1, 1, 1, seed);
    d.t.frames(3);
    EXPECT_EQ(d.copies("back_").at(0).first, 0);
    densities.insert(d.copies("sky_").at(0).second->get_component<render_settings>()->fog_density);
  }
  // With one entry in each list only the density is left to vary, so equal values across the seeds
  // would mean it is not drawn at random.
  EXPECT_GT(densities.size(), 5u);
}

struct bad_scenery {
  const char* name;
  int backs, skies, fogs;
  const char* logged;
};

void PrintTo(const bad_scenery& c, std::ostream* os) { *os << c.name; }

class back_manager_bad_test : public ::testing::TestWithParam<bad_scenery> {};

TEST_P(back_manager_bad_test, short_lists_are_logged_and_the_rest_still_happens) {
  const bad_scenery& c = GetParam();
  // Seeds until the chosen sky has no fog colour, when that is the case to show.
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    dressed d(c.backs, c.skies, c.fogs, seed);
    d.t.frames(3);
    // With three skies and one fog colour, only sky 0 has a matching entry. Seeds that choose it
    // log nothing and are passed over.
    if (!d.t.w.log.contains(c.logged)) continue;
    // The probe still captures, so a short list does not stop the steps that come after it.
    EXPECT_EQ(d.probe->captures, 1);
    // Without skies there is no copy and the loop body does not run; the log text and the capture
    // are then the whole check.
    for (auto [s, sky] : d.copies("sky_")) {
      const render_settings* r = sky->get_component<render_settings>();
      // In the cases that do reach this line the chosen sky has no fog colour, so the default must
      // survive while the density is still set.
      EXPECT_EQ(r->fog_colour, render_settings{}.fog_colour) << "left as it was";
      EXPECT_GE(r->fog_density, back_manager::min_fog_density);
    }
    return;
  }
  // Reached only when none of the 30 seeds logged the text; without it the test would pass having
  // checked nothing.
  ADD_FAILURE() << "never logged " << c.logged;
}

INSTANTIATE_TEST_SUITE_P(cases, back_manager_bad_test,
                         ::testing::Values(bad_scenery{"no_backgrounds", 0, 1, 0,
                                                       "back_all is empty"},
                                           bad_scenery{"no_skies", 1, 0, 0, "sky_all is empty"},
                                           bad_scenery{"fewer_fog_colours_than_skies", 1, 3, 1,
                                                       "fog_color has no entry"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(menu_scenery_test, the_main_menu_dresses_itself_with_one_background_one_sky_and_its_fog) {
  test_world t;
  t.w.load_scene_now("mainbar");
  t.frames(3);
  ASSERT_NE(t.w.find("globe"), nullptr);
  EXPECT_NE(t.w.find("globe")->get_component<earth_rot>(), nullptr);
  scene_object* clouds = t.w.find("/globe/clouds");
  ASSERT_NE(clouds, nullptr);
  EXPECT_NE(clouds->get_component<earth_cloud>(), nullptr);
  const back_manager* m = t.w.find_component<back_manager>();
  ASSERT_NE(m, nullptr);
  // The scene's own data must give every sky a fog colour, or some choices would take the logged
  // path tested above.
  ASSERT_GE(m->fog_color.size(), m->sky_all.size());
  EXPECT_EQ(m->reflectionprobe->captures, 1);
  int backgrounds = 0;
  const render_settings* sky = nullptr;
  for (scene_object* r : t.w.roots()) {
    if (r->get_component<back_rot>() && r->name().starts_with("back_")) ++backgrounds;
    if (auto* s = r->get_component<render_settings>()) {
      // A second root with render settings fails here, because sky is then already set.
      EXPECT_EQ(sky, nullptr) << "one sky";
      sky = s;
    }
  }
  EXPECT_EQ(backgrounds, 1);
  ASSERT_NE(sky, nullptr);
  EXPECT_NE(std::find(m->fog_color.begin(), m->fog_color.end(), sky->fog_colour),
            m->fog_color.end());
  EXPECT_GE(sky->fog_density, back_manager::min_fog_density);
  EXPECT_LE(sky->fog_density, back_manager::max_fog_density);
  EXPECT_FALSE(t.w.log.contains("back_manager"));
}

TEST(scenery_meshes_test, globe_and_cloud_are_closed_outward_and_the_cloud_sits_outside_the_globe) {
  auto globe = basic_mesh("globe"), cloud = basic_mesh("cloud");
  ASSERT_TRUE(globe && cloud);
  // The expected volume is that of a sphere of radius 0.5, about 0.524. The sign depends on the
  // winding of the triangles, so a mesh turned inside out would come out negative.
  EXPECT_NEAR(signed_volume(*globe), 4.0f / 3 * 3.14159f * 0.125f, 0.01f);
  EXPECT_GT(signed_volume(*cloud), 0.0f);
  // Each cloud vertex must lie beyond the globe's radius of 0.5, or the layer would dip into the
  // surface.
  for (const mesh_vertex& v : cloud->vertices) ASSERT_GT(glm::length(v.position), 0.5f);
  image_data earth = generate_texture("earth");
  EXPECT_EQ(earth.width, 2 * earth.height);
}

}  // namespace
}  // namespace af
