/*
 * Converts points between the world, the 0..1 view and screen pixels, using the pose of the
 * camera's object and the current screen size. Both directions scale by the same half extents, so
 * they undo each other away from the camera's own plane. The pixel conversions are built on the
 * viewport ones.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float min_depth = 1e-6f;  // a point in the camera's own plane has no projection
}

camera* camera::main(af::world& w) {
  scene_object* o = w.find_with_tag(main_tag);
  return o ? o->get_component<camera>() : nullptr;
}

vec2 camera::screen_size() const {
  const input_service& in = world().input;
  return vec2(static_cast<float>(in.screen_width()), static_cast<float>(in.screen_height()));
}

vec2 camera::half_extent() const {
  vec2 screen = screen_size();
  float half_height = std::tan(glm::radians(field_of_view) * 0.5f);
  return vec2(half_height * screen.x / screen.y, half_height);
}

vec3 camera::world_to_viewport_point(vec3 p) const {
  vec3 local = glm::conjugate(object().rotation()) * (p - object().position());
  // The clamp keeps the sign, and the returned z stays unclamped. Behind the camera x and y come
  // out mirrored, so callers must check z first.
  float depth = std::abs(local.z) < min_depth ? std::copysign(min_depth, local.z) : local.z;
  vec2 ndc = vec2(local.x, local.y) / (depth * half_extent());
  return vec3((ndc + 1.0f) * 0.5f, local.z);
}

vec3 camera::viewport_to_world_point(vec3 v) const {
  vec2 ndc = vec2(v.x, v.y) * 2.0f - 1.0f;
  vec3 local(ndc * half_extent() * v.z, v.z);
  return object().position() + object().rotation() * local;
}

vec3 camera::world_to_screen_point(vec3 p) const {
  vec3 v = world_to_viewport_point(p);
  return vec3(vec2(v.x, v.y) * screen_size(), v.z);
}

ray camera::screen_point_to_ray(vec2 pixels) const {
  vec2 v = pixels / screen_size();
  // Taken at depth 1 because near_clip may be 0, which would leave no direction to normalise.
  vec3 through = viewport_to_world_point(vec3(v, 1.0f));
  return {viewport_to_world_point(vec3(v, near_clip)), normalized(through - object().position())};
}

}  // namespace af
