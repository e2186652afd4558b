#include "battle/flow/skirmish.h"

#include <algorithm>

#include "battle/ai/ai_sys.h"
#include "battle/ai/target_board.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr const char* wreck_tag = "dead_plane";
constexpr int altitude_steps = 4;

int flying_children(const object_ref& root) {
  if (!root) return 0;
  int n = 0;
  for (const scene_object* child : root->children())
    if (!child->destroyed() && child->tag() != wreck_tag) ++n;
  return n;
}
}  // namespace

void skirmish::describe(describer<skirmish>& d) {
  d.field("side_a", &skirmish::side_a)
      .field("side_b", &skirmish::side_b)
      .field("explo", &skirmish::explo)
      .field("aircraft", &skirmish::aircraft)
      .field("separation", &skirmish::separation, at_least(0))
      .field("spacing", &skirmish::spacing, at_least(0))
      .field("columns", &skirmish::columns, at_least(1))
      .field("altitude", &skirmish::altitude)
      .field("altitude_step", &skirmish::altitude_step);
}

void skirmish::start() {
  // Before the aircraft, so their health components find it.
  if (explo) world().instantiate(*explo);
  if (side_a) started_a_ = spawn_side(*side_a, side_a_count, -separation / 2, 0);
  if (side_b) started_b_ = spawn_side(*side_b, side_b_count, separation / 2, 180);
  spawned_ = true;
}

int skirmish::spawn_side(scene_object& root, int count, float front, float heading) {
  if (aircraft.empty() || columns < 1) return 0;
  const float back = front < 0 ? -1.0f : 1.0f;
  const int row_length = std::min(count, columns);
  int made = 0;
  for (int i = 0; i < count; ++i) {
    const object_ref& plane_template = aircraft[i % aircraft.size()];
    if (!plane_template) continue;
    const int column = i % columns, row = i / columns;
    const vec3 position((column - (row_length - 1) / 2.0f) * spacing,
                        altitude + (i % altitude_steps) * altitude_step,
                        front + back * row * spacing);
    scene_object* plane =
        world().instantiate(*plane_template, position, quat_from_euler({0, heading, 0}), &root);
    if (auto* pilot = plane->get_component<ai_sys>()) pilot->set_enabled(true);
    target_board::note_change(world());
    ++made;
  }
  return made;
}

int skirmish::alive_a() const { return flying_children(side_a); }
int skirmish::alive_b() const { return flying_children(side_b); }

}  // namespace af
