/*
 * Everything happens once in start: the trail gets random widths and a random duration, the body
 * gets gravity and a random push, and removal is scheduled from the trail's width. Either part may
 * be absent and is then skipped.
 */
#include "presentation/smork_trail.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace af {

namespace {
constexpr float end_width_span = 6, end_width_min = 1;
constexpr float start_width_span = 0.5f, start_width_min = 0.1f;
constexpr float time_span = 4, time_min = 0.3f;
constexpr float push_scale_min = 0.5f;
constexpr float life_after_end_width = 2;  // the widest trail lives longest
}  // namespace

void smork_trail::describe(describer<smork_trail>& d) {
  d.field("force", &smork_trail::force, between(0, 100000))
      .field("trailRenderer", &smork_trail::trailRenderer);
}

void smork_trail::start() {
  auto* body = get_component<rigid_body>();
  if (body) body->drag = 0;
  if (trailRenderer) shape_trail(*trailRenderer);
  if (body) body->use_gravity = true;
  if (trailRenderer) trailRenderer->set_enabled(true);
  if (body) throw_piece(*body);
  // Read after shape_trail has drawn it: a draw of 0.5 gives an end width of 4 and a removal delay
  // of 6. Without a trail the delay is 2.
  float end_width = trailRenderer ? trailRenderer->end_width : 0;
  world().destroy(&object(), end_width + life_after_end_width);
}

void smork_trail::shape_trail(trail_renderer& trail) {
  random_source& rnd = world().random;
  trail.end_width = rnd.value() * end_width_span + end_width_min;
  trail.start_width = rnd.value() * start_width_span + start_width_min;
  trail.time = rnd.value() * time_span + time_min;
}

void smork_trail::throw_piece(rigid_body& body) {
  random_source& rnd = world().random;
  // Sideways and upward, never downward.
  vec3 push{rnd.range(-force, force), rnd.range(0.0f, force), rnd.range(-force, force)};
  // One factor for all three axes, so it changes the strength of the push and not its direction.
  body.add_force(push * (rnd.value() + push_scale_min));
}

}  // namespace af
