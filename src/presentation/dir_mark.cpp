/*
 * Clones one template arrow into a fixed list at start, then pairs arrow i with entry i of
 * mark_sys's enemy list on each drawn frame. An arrow whose entry is filled is turned and then
 * shown or parked; the rest are parked. Parking only moves the arrow, so it stays active and can
 * return on the next frame.
 */
#include "presentation/dir_mark.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "presentation/mark_sys.h"

namespace af {

void dir_mark::describe(describer<dir_mark>& d) {
  d.field("mark_sys", &dir_mark::mark_sys)
      .field("dir_mark1", &dir_mark::dir_mark1)
      .field("dir_mark_all", &dir_mark::dir_mark_all)
      .field("dot_value", &dir_mark::dot_value);
}

void dir_mark::start() {
  dir_mark_all.assign(arrows, {});
  if (!dir_mark1) return;
  for (object_ref& arrow : dir_mark_all) {
    arrow = world().instantiate(*dir_mark1, dir_mark1->position(), dir_mark1->rotation(),
                                dir_mark1->parent());
    arrow->set_local_scale(dir_mark1->local_scale());
  }
}

namespace {
// Parked arrows stay parked for frames on end: no new transform when nothing moves.
void place(scene_object& arrow, vec3 at) {
  if (arrow.local_position() != at) arrow.set_local_position(at);
}
}  // namespace

void dir_mark::aim(scene_object& arrow, const scene_object& eye, const scene_object& target) {
  const vec3 from = eye.position() + eye.forward() * aim_ahead;
  const vec3 to = target.position() - from;
  // Turning comes before the test because dot_value reads the arrow's new forward. A direction 10
  // degrees off the own axis gives about 0.985 and parks the arrow; 15 degrees gives about 0.966
  // and shows it.
  arrow.set_forward(to);
  dot_value = glm::dot(arrow.forward(), object().forward());
  const bool telling = dot_value >= -max_alignment && dot_value <= max_alignment;
  place(arrow, telling ? shown_at : parked_at);
}

void dir_mark::update() {
  if (!world().drawn) return;
  const af::mark_sys* marks = mark_sys.get();
  for (std::size_t i = 0; i < dir_mark_all.size(); ++i) {
    scene_object* arrow = dir_mark_all[i].get();
    if (!arrow) continue;
    const scene_object* target = marks && i < marks->enemy.size() ? marks->enemy[i].get() : nullptr;
    if (target)
      aim(*arrow, marks->object(), *target);
    else
      place(*arrow, parked_at);
  }
}

}  // namespace af
