/*
 * Keeps the last two recorded positions of active, enabled bodies by object serial and turns the
 * pair into a drawing offset. Recording stamps the entries it reaches with the step count, while
 * offset only reads, so it can run many times between steps.
 */
#include "platform/render/interpolation.h"

#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace af {

namespace {
// A step may cover a little more than velocity x step (forces, contacts); beyond this it is a
// jump.
constexpr float jump_slack_factor = 2.0f;
constexpr float jump_slack_distance = 0.5f;
}  // namespace

void interpolation::record(const world& w) {
  ++steps_;
  for (const scene_object* r : w.roots())
    if (!r->destroyed()) record_tree(*r);
  // An old stamp means this walk did not reach the object, for example because it became inactive.
  std::erase_if(entries_, [&](const auto& e) { return e.second.step != steps_; });
}

void interpolation::record_tree(const scene_object& o) {
  if (!o.active_in_hierarchy()) return;
  auto* body = o.get_component<rigid_body>();
  if (body && body->enabled()) {
    vec3 p = o.position();
    auto [it, fresh] = entries_.try_emplace(o.serial(), entry{p, p, steps_});
    entry& e = it->second;
    if (!fresh) {
      // At speed 10 this allows 10 x 0.02 x 2 + 0.5 = 0.9.
      float explained = glm::length(body->velocity()) *
                            static_cast<float>(world::fixed_step_seconds) * jump_slack_factor +
                        jump_slack_distance;
      bool jumped = glm::length(p - e.current) > explained;
      // Equal positions after a jump give a zero offset, not a slide across the gap.
      e.previous = jumped ? p : e.current;
      e.current = p;
      e.step = steps_;
    }
  }
  for (const scene_object* c : o.children()) record_tree(*c);
}

vec3 interpolation::offset(const scene_object& o, float alpha) const {
  auto it = entries_.find(o.serial());
  if (it == entries_.end()) return vec3(0);
  const entry& e = it->second;
  // From 2 to 4 at alpha 0.25: 2.5 - 4 = -1.5.
  return (e.previous + (e.current - e.previous) * alpha) - e.current;
}

}  // namespace af
