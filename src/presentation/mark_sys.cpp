/*
 * Twice a second, two scans rebuild the lists of enemies and allies around the followed aircraft;
 * on each drawn frame, update projects the listed aircraft through the camera and puts markers in
 * front of it. One index ties an aircraft to its marker, name, text and view position, so entries
 * that do not count are left empty rather than removed. The lists may outgrow the 15 slots, and
 * the surplus gets no marker. start must size the slot arrays before either scan runs, since the
 * scans index them unchecked.
 */
#include "presentation/mark_sys.h"

#include "battle/aircraft/plane_info.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/text_mesh.h"
#include "presentation/cam_sys.h"

namespace af {

namespace {
constexpr const char* living_tag = "Player";
constexpr vec3 hidden{0};
}  // namespace

void mark_sys::describe(describer<mark_sys>& d) {
  d.field("cam_sys", &mark_sys::cam_sys)
      .field("boss_mark", &mark_sys::boss_mark)
      .field("target_point", &mark_sys::target_point)
      .field("player_target_point", &mark_sys::player_target_point)
      .field("enemy", &mark_sys::enemy)
      .field("view_position", &mark_sys::view_position)
      .field("target_point_all", &mark_sys::target_point_all)
      .field("enemy_name_all", &mark_sys::enemy_name_all)
      .field("player", &mark_sys::player)
      .field("player_view_position", &mark_sys::player_view_position)
      .field("player_target_point_all", &mark_sys::player_target_point_all)
      .field("player_name_all", &mark_sys::player_name_all)
      .field("plane_info", &mark_sys::plane_info)
      .method("find_enemy", &mark_sys::find_enemy)
      .method("find_player", &mark_sys::find_player);
}

void mark_sys::start() {
  view_position.assign(slots, vec3(0));
  enemy_name_all.assign(slots, {});
  enemy_name_textmesh.assign(slots, {});
  player_view_position.assign(slots, vec3(0));
  player_name_all.assign(slots, {});
  player_name_textmesh.assign(slots, {});
  fill_markers(target_point, target_point_all);
  fill_markers(player_target_point, player_target_point_all);
  invoke_repeating("find_enemy", 0, refresh_seconds);
  invoke_repeating("find_player", 0, refresh_seconds);
}

void mark_sys::fill_markers(const object_ref& tmpl, std::vector<object_ref>& out) {
  out.assign(slots, {});
  if (!tmpl) return;
  for (object_ref& marker : out)
    marker = world().instantiate(*tmpl, object().position(), tmpl->rotation(), &object());
}

scene_object* mark_sys::followed() const { return cam_sys ? cam_sys->player.get() : nullptr; }

void mark_sys::name_slot(scene_object& plane, const object_ref& marker, std::string& name,
                         ref<text_mesh>& text) {
  plane_info = plane.get_component<af::plane_info>();
  // An aircraft without plane_info leaves the slot's previous name in place, and that is what the
  // text then shows.
  if (plane_info) name = plane_info->player_name;
  text = marker ? marker->get_component_in_children<text_mesh>(true) : nullptr;
  if (text) text->text = name;
}

void mark_sys::find_enemy() {
  scene_object* me = followed();
  if (!me) return;
  enemy.clear();
  for (scene_object* o : world().find_all_with_tag(living_tag)) enemy.emplace_back(o);
  scene_object& own_root = me->root();
  for (std::size_t i = 0; i < enemy.size(); ++i) {
    if (i < slots)
      name_slot(*enemy[i], target_point_all[i], enemy_name_all[i], enemy_name_textmesh[i]);
    // Own-side aircraft, the followed one included, are emptied in place: erasing them would shift
    // later enemies away from the markers just named.
    if (&enemy[i]->root() == &own_root) enemy[i] = {};
  }
}

void mark_sys::find_player() {
  scene_object* me = followed();
  if (!me) return;
  scene_object& r = me->root();
  // Indexed by child position: if children 0 and 2 carry the tag and child 1 does not, entry 1
  // stays empty.
  player.assign(r.children().size(), {});
  for (std::size_t i = 0; i < r.children().size(); ++i) {
    scene_object* child = r.children()[i];
    if (child->tag() != living_tag) continue;
    player[i] = child;
    if (i < slots)
      name_slot(*child, player_target_point_all[i], player_name_all[i], player_name_textmesh[i]);
  }
}

void mark_sys::hide(const object_ref& marker) {
  if (marker && marker->local_position() != hidden) marker->set_local_position(hidden);
}

bool mark_sys::place_marker(const camera& lens, const scene_object& plane, vec3& view,
                            const object_ref& marker) {
  view = lens.world_to_viewport_point(plane.position());
  if (view.z <= marker_depth) {
    hide(marker);
    return false;
  }
  // The same screen x and y at depth 2, so the marker covers the aircraft: one seen at (0.7, 0.4,
  // 300) gets its marker at (0.7, 0.4, 2). The marker's size on screen therefore does not depend
  // on the aircraft's distance.
  if (marker)
    marker->set_position(lens.viewport_to_world_point(vec3(view.x, view.y, marker_depth)));
  return true;
}

void mark_sys::update() {
  if (!world().drawn) return;
  // Reset first, so the mark disappears once no boss is in front of the camera; with several
  // bosses the highest slot wins.
  if (boss_mark) boss_mark->set_local_position(hidden);
  const camera* lens = get_component<camera>();
  scene_object* me = followed();
  for (std::size_t j = 0; j < slots; ++j) {
    const object_ref& marker = target_point_all[j];
    if (lens && me && j < enemy.size() && enemy[j]) {
      if (place_marker(*lens, *enemy[j], view_position[j], marker) &&
          enemy[j]->local_scale().x > boss_scale && boss_mark && marker)
        boss_mark->set_position(marker->position());
    } else if (view_position[j] != hidden) {
      // A non-zero view position means the slot was in use, so an emptied slot is cleared once and
      // then left alone.
      view_position[j] = hidden;
      if (marker) marker->set_local_position(hidden);
    }
  }
  for (std::size_t k = 0; k < slots; ++k) {
    const object_ref& marker = player_target_point_all[k];
    // The followed aircraft can be in its own side's list and must not be marked.
    if (lens && me && k < player.size() && player[k] && player[k].get() != me) {
      place_marker(*lens, *player[k], player_view_position[k], marker);
    } else if (player_view_position[k] != hidden) {
      player_view_position[k] = hidden;
      if (marker) marker->set_local_position(hidden);
    }
  }
}

}  // namespace af
