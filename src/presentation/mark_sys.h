#pragma once
// Screen markers with pilot names over every other aircraft in front of the camera: one kind
// for enemies, one for allies, and the boss marker on a boss. Sits on an object that carries
// the camera whose view the markers follow; the markers hang under that object and hide at
// its own position. Sides come from the followed aircraft's root.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class cam_sys;
class plane_info;
class text_mesh;
class camera;

class mark_sys : public typed_component<mark_sys> {
 public:
  static constexpr const char* type_name = "mark_sys";
  static constexpr std::size_t slots = 15;
  static constexpr float refresh_seconds = 0.5f;
  // Markers sit this far in front of the camera, and only aircraft further away get one.
  static constexpr float marker_depth = 2;
  // Boss aircraft are scaled up; ordinary ones stay at 1.
  static constexpr float boss_scale = 1.1f;

  ref<af::cam_sys> cam_sys;
  object_ref boss_mark;
  object_ref target_point;
  object_ref player_target_point;
  std::vector<object_ref> enemy;
  std::vector<vec3> view_position;
  std::vector<object_ref> target_point_all;
  std::vector<std::string> enemy_name_all;
  // Filled from the markers at start; not editor fields (lists hold objects, not components).
  std::vector<ref<text_mesh>> enemy_name_textmesh;
  std::vector<object_ref> player;
  std::vector<vec3> player_view_position;
  std::vector<object_ref> player_target_point_all;
  std::vector<std::string> player_name_all;
  std::vector<ref<text_mesh>> player_name_textmesh;
  ref<af::plane_info> plane_info;

  static void describe(describer<mark_sys>& d);
  void start() override;
  void update() override;

  void find_enemy();
  void find_player();

 private:
  scene_object* followed() const;
  void fill_markers(const object_ref& tmpl, std::vector<object_ref>& out);
  void name_slot(scene_object& plane, const object_ref& marker, std::string& name,
                 ref<text_mesh>& text);
  // Puts the marker over the aircraft when it is far enough in front, else hides it.
  bool place_marker(const camera& lens, const scene_object& plane, vec3& view,
                    const object_ref& marker);
  static void hide(const object_ref& marker);
};

}  // namespace af
