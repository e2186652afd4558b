#pragma once
// A cluster of 3D arrows at one spot in front of the camera, each pointing at one enemy of
// mark_sys's list, so enemies off the screen can be found. Arrows for enemies nearly straight
// ahead or behind are parked out of view.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class mark_sys;

class dir_mark : public typed_component<dir_mark> {
 public:
  static constexpr const char* type_name = "dir_mark";
  static constexpr std::size_t arrows = 20;
  // Beyond this alignment with the own forward axis an arrow says nothing (about 11.5 degrees).
  static constexpr float max_alignment = 0.98f;
  static constexpr vec3 shown_at{0, 0, 2};
  static constexpr vec3 parked_at{0, 700, 0};
  // The arrows aim from this far in front of mark_sys's object.
  static constexpr float aim_ahead = 3;

  ref<af::mark_sys> mark_sys;
  object_ref dir_mark1;
  std::vector<object_ref> dir_mark_all;
  float dot_value = 0;

  static void describe(describer<dir_mark>& d);
  void start() override;
  void update() override;

 private:
  void aim(scene_object& arrow, const scene_object& eye, const scene_object& target);
};

}  // namespace af
