/*
 * Checks a camera's conversions between world, viewport and screen space, its ray through a pixel
 * and the lookup of the main camera. The fixture moves the eye off the origin and turns it on all
 * three axes, so a swapped axis or a forgotten offset changes the numbers. Where targets come from
 * the eye's own forward, up and right, the expected values stay simple despite the rotation.
 */
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace af {
namespace {

void expect_near(vec3 a, vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class camera_test : public ::testing::Test {
 protected:
  camera_test() {
    w.input.set_screen_size(200, 100);
    eye = w.create_object("eye");
    eye->set_position({5, 20, -3});
    eye->set_euler_angles({15, 40, 10});  // pitched, turned and rolled
    cam = eye->add_component<camera>();
    cam->field_of_view = 90;
  }
  world w;
  scene_object* eye;
  camera* cam;
};

TEST_F(camera_test, point_straight_ahead_is_at_the_viewport_centre_at_its_distance) {
  vec3 v = cam->world_to_viewport_point(eye->position() + eye->forward() * 12.0f);
  expect_near(v, {0.5f, 0.5f, 12});
  vec3 s = cam->world_to_screen_point(eye->position() + eye->forward() * 12.0f);
  expect_near(s, {100, 50, 12});
}

TEST_F(camera_test, view_edges_follow_the_field_of_view_and_the_screen_aspect) {
  // A 90 degree vertical view reaches one unit up per unit of depth; twice that across a
  // screen twice as wide as high. Right is right: the frame is left-handed.
  vec3 p = eye->position() + eye->forward() * 4.0f;
  expect_near(cam->world_to_viewport_point(p + eye->up() * 4.0f), {0.5f, 1, 4});
  expect_near(cam->world_to_viewport_point(p - eye->right() * 8.0f), {0, 0.5f, 4});
  // At depth 4 the view reaches 4 * 2 = 8 units sideways, so 4 units right is 0.75 of the 200
  // pixels: 150.
  expect_near(cam->world_to_screen_point(p + eye->right() * 4.0f), {150, 50, 4});
  EXPECT_LT(cam->world_to_viewport_point(eye->position() - eye->forward()).z, 0);
}

TEST_F(camera_test, world_and_viewport_round_trip) {
  const vec3 viewport_points[] = {{0.5f, 0.5f, 2}, {0, 0, 10}, {1, 1, 0.5f}, {0.2f, 0.9f, 300}};
  for (vec3 v : viewport_points) {
    vec3 p = cam->viewport_to_world_point(v);
    expect_near(cam->world_to_viewport_point(p), v, 1e-3f);
  }
  // Now world first, with a narrower view on an upright screen. Both change after the camera has
  // been used, so stale projection values would fail here.
  cam->field_of_view = 30;
  w.input.set_screen_size(720, 1280);
  vec3 p(-40, 3, 70);
  expect_near(cam->viewport_to_world_point(cam->world_to_viewport_point(p)), p, 1e-3f);
}

TEST_F(camera_test, screen_ray_starts_on_the_near_plane_and_passes_through_the_pixel) {
  ray centre = cam->screen_point_to_ray({100, 50});
  expect_near(centre.origin, eye->position() + eye->forward() * cam->near_clip);
  expect_near(centre.direction, eye->forward());

  ray corner = cam->screen_point_to_ray({200, 0});
  vec3 far_corner = cam->viewport_to_world_point({1, 0, 50});
  EXPECT_NEAR(glm::length(corner.direction), 1, 1e-5f);
  // The direction has unit length, so this is the distance to the ray's nearest point to the
  // corner; the two points coincide only if the ray runs through it.
  float along = glm::dot(far_corner - corner.origin, corner.direction);
  expect_near(corner.origin + corner.direction * along, far_corner, 1e-3f);
}

TEST_F(camera_test, main_is_the_camera_on_the_object_tagged_main_camera) {
  // The eye already has a camera, but without the tag it does not count.
  EXPECT_EQ(camera::main(w), nullptr);
  scene_object* other = w.create_object("other");
  other->add_component<camera>();
  eye->set_tag("MainCamera");
  EXPECT_EQ(camera::main(w), cam);
  eye->set_active(false);
  EXPECT_EQ(camera::main(w), nullptr);
}

}  // namespace
}  // namespace af
