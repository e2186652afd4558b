/*
 * Ties a body's settings and velocity to the physics world that simulates it. Waking stores the
 * world's internals in impl and queues the body; enabling queues it again, while disabling and
 * destroying ask for a rebuild. Until awake has found a physics world, the other lifecycle hooks
 * do nothing.
 */
#include "platform/core/scene_object.h"
#include "platform/physics/bullet_internal.h"

namespace af {

void rigid_body::describe(describer<rigid_body>& d) {
  d.field("mass", &rigid_body::mass, between(0, 1000000))
      .field("drag", &rigid_body::drag, between(0, 1000))
      .field("angular_drag", &rigid_body::angular_drag, between(0, 1000))
      .field("use_gravity", &rigid_body::use_gravity)
      .field("freeze_rotation", &rigid_body::freeze_rotation);
}

rigid_body::rigid_body() : impl(std::make_unique<state>()) {}

// A copy takes the settings but gets a state of its own, so it shares no live body with the source
// and inherits neither its velocity nor its pending force.
rigid_body::rigid_body(const rigid_body& o)
    : typed_component<rigid_body>(o),
      mass(o.mass),
      drag(o.drag),
      angular_drag(o.angular_drag),
      use_gravity(o.use_gravity),
      freeze_rotation(o.freeze_rotation),
      impl(std::make_unique<state>()) {}

rigid_body::~rigid_body() = default;

vec3 rigid_body::velocity() const {
  return impl->in_world() ? from_bt(impl->body->getLinearVelocity()) : impl->velocity;
}

void rigid_body::set_velocity(vec3 v) {
  // Kept even when a live body exists, since velocity() falls back on it outside the world.
  impl->velocity = v;
  if (impl->in_world()) impl->body->setLinearVelocity(to_bt(v));
}

void rigid_body::add_force(vec3 force) { impl->pending_force += force; }

void rigid_body::awake() {
  if (!object().world() || !world().physics) return;
  impl->physics = world().physics->impl.get();
  impl->physics->queue(*this);
  // Colliders below that stood alone, or another body held, now belong to this body.
  if (impl->physics->joinable > 0) impl->physics->queue_subtree_colliders(*this);
}

void rigid_body::on_enable() {
  if (impl->physics) impl->physics->queue(*this);
}

void rigid_body::on_disable() {
  if (impl->physics) impl->physics->rebuild(*this);
}

void rigid_body::on_destroy() {
  if (!impl->physics) return;
  impl->physics->rebuild(*this);
  // Colliders left behind stand alone from now on.
  impl->physics->queue_subtree_colliders(*this);
  // Cleared last, as both calls above go through it.
  impl->physics = nullptr;
}

}  // namespace af
