/*
 * Turns the scene's settings into two formation records, fills them with copies of the aircraft
 * templates and, with respawn on, refills empty places from update(). start() announces the number
 * of copies first, then spawns side A before side B; both draw on the world's one random
 * generator, so in a furball that order decides who gets which numbers. A slot keeps its formation
 * index, from which a replacement's template and place are worked out again. The alive counts come
 * from the children of each side's root, not from the slots.
 */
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
constexpr float full_turn = 360;

// Looks at direct children only, so aircraft must hang straight under their side's root; a missing
// root counts as 0.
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
      .field("separation", &skirmish::separation, between(0, 10000))
      .field("spacing", &skirmish::spacing, between(0, 1000))
      .field("columns", &skirmish::columns, between(1, 1000))
      .field("altitude", &skirmish::altitude)
      .field("altitude_step", &skirmish::altitude_step)
      .field("respawn_delay", &skirmish::respawn_delay, between(0, 3600))
      .field("furball_size", &skirmish::furball_size, between(0, 10000))
      .field("furball_height", &skirmish::furball_height, between(0, 5000));
}

void skirmish::start() {
  // Before the aircraft, so their health components find it.
  if (explo) world().instantiate(*explo);
  // With a separation of 300 side A stands at z -150 with heading 0 and side B at z 150 turned by
  // 180.
  a_ = {side_a, side_a_count, -separation / 2, 0, {}, 0};
  b_ = {side_b, side_b_count, separation / 2, 180, {}, 0};
  expect_aircraft();
  spawn_side(a_);
  spawn_side(b_);
  spawned_ = true;
  respawning_ = respawn;
}

void skirmish::update() {
  if (!respawning_) return;
  respawn_downed(a_);
  respawn_downed(b_);
}

void skirmish::spawn_side(formation& f) {
  if (!f.root || aircraft.empty() || columns < 1) return;
  for (int i = 0; i < f.count; ++i)
    if (scene_object* plane = spawn_at(f, i)) f.slots.push_back({i, plane});
}

// Room for both sides' aircraft at once; the templates take turns along each formation.
void skirmish::expect_aircraft() {
  std::vector<world::copy_count> batch;
  const int kinds = static_cast<int>(aircraft.size());
  for (int k = 0; k < kinds; ++k) {
    std::size_t copies = 0;
    // Template k gets every kinds-th place, rounded up: 4 aircraft from 3 templates make 2, 1 and
    // 1 copies.
    for (const formation* f : {&a_, &b_})
      if (f->root && k < f->count)
        copies += static_cast<std::size_t>((f->count - k + kinds - 1) / kinds);
    batch.push_back({aircraft[k].get(), copies});
  }
  world().expect_copies(batch);
}

scene_object* skirmish::spawn_at(formation& f, int index) {
  const object_ref& plane_template = aircraft[index % aircraft.size()];
  if (!plane_template) return nullptr;
  vec3 position = lined_up_position(f, index);
  float heading = f.heading;
  if (furball) {
    position = scattered_position();
    heading = world().random.range(0.0f, full_turn);
  }
  scene_object* plane = world().instantiate(*plane_template, position,
                                            quat_from_euler({0, heading, 0}), f.root.get());
  if (auto* pilot = plane->get_component<ai_sys>()) pilot->set_enabled(true);
  target_board::note_change(world());
  ++f.made;
  return plane;
}

vec3 skirmish::lined_up_position(const formation& f, int index) const {
  // Further rows go away from the origin, whichever side of it the formation is on.
  const float back = f.front < 0 ? -1.0f : 1.0f;
  const int row_length = std::min(f.count, columns);
  const int column = index % columns, row = index / columns;
  // Centres a full row on x = 0: 4 aircraft at spacing 40 stand at -60, -20, 20 and 60.
  return {(column - (row_length - 1) / 2.0f) * spacing,
          altitude + (index % altitude_steps) * altitude_step, f.front + back * row * spacing};
}

vec3 skirmish::scattered_position() {
  auto& random = world().random;
  const float half = furball_size / 2;
  const float x = random.range(-half, half);
  const float y = random.range(altitude, altitude + furball_height);
  const float z = random.range(-half, half);
  return {x, y, z};
}

void skirmish::respawn_downed(formation& f) {
  if (!f.root) return;
  const double now = world().time.precise_time();
  for (slot& s : f.slots) {
    // A slot is free once its aircraft is gone or has become a wreck.
    if (s.plane && s.plane->tag() != wreck_tag) continue;
    // The first pass that finds it down only sets the time, so even a delay of 0 waits for the
    // next update.
    if (s.respawn_due < 0) {
      s.respawn_due = now + respawn_delay;
    } else if (now >= s.respawn_due) {
      s.plane = spawn_at(f, s.index);
      s.respawn_due = -1;
    }
  }
}

int skirmish::alive_a() const { return flying_children(side_a); }
int skirmish::alive_b() const { return flying_children(side_b); }

}  // namespace af
