#pragma once
// A perspective camera looking along its object's forward axis (left-handed, y up, z forward).
// Its aspect ratio is the input service's screen size; turning it is the object's look_at.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

struct ray {
  vec3 origin{0};
  vec3 direction{0, 0, 1};  // unit length
};

class camera : public typed_component<camera> {
 public:
  static constexpr const char* type_name = "camera";
  static constexpr const char* main_tag = "MainCamera";
  float field_of_view = 60;  // degrees, vertical
  float near_clip = 0.3f;
  float far_clip = 1000;
  // The object it rides with: drawn where that object is drawn (interpolated), so a chase
  // camera placed from raw positions does not shake against its smoothly drawn aircraft.
  object_ref follow;

  static void describe(describer<camera>& d) {
    d.field("field_of_view", &camera::field_of_view, between(1, 179))
        .field("near_clip", &camera::near_clip, between(0, 100))
        .field("far_clip", &camera::far_clip, between(0, 100000));
  }

  // The camera on the active object tagged "MainCamera", or nullptr.
  static camera* main(af::world& w);

  // x, y in 0..1 from the bottom-left of the view; z is the depth along the camera's forward
  // in world units (negative behind it).
  vec3 world_to_viewport_point(vec3 p) const;
  vec3 viewport_to_world_point(vec3 v) const;
  // x, y in pixels from the bottom-left; z as above.
  vec3 world_to_screen_point(vec3 p) const;
  // From the near plane through the pixel.
  ray screen_point_to_ray(vec2 pixels) const;

 private:
  vec2 screen_size() const;
  // Half extents of the view at depth 1.
  vec2 half_extent() const;
};

}  // namespace af
