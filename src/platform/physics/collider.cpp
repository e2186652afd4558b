/*
 * Ties a collider's life to the physics world. Waking or enabling only queues it, and the next
 * flush, before a step or ray cast, gives it a Bullet object or a place in a body's shape;
 * disabling or destroying takes it out at once. Until awake finds a physics world, impl->physics
 * is null and the other hooks do nothing.
 */
#include "platform/core/scene_object.h"
#include "platform/physics/bullet_internal.h"

namespace af {

namespace {
struct shape_name {
  const char* text;
  collider::shape_kind kind;
};
constexpr shape_name shape_names[] = {{"sphere", collider::shape_kind::sphere},
                                      {"box", collider::shape_kind::box},
                                      {"heightfield", collider::shape_kind::heightfield}};

std::vector<std::string> shape_texts() {
  std::vector<std::string> out;
  for (const shape_name& n : shape_names) out.push_back(n.text);
  return out;
}
}  // namespace

void collider::describe(describer<collider>& d) {
  d.field("shape", &collider::shape_text, one_of(shape_texts()))
      .field("radius", &collider::radius, between(0, 1000))
      .field("size", &collider::size, between(0, 10000))
      .field("center", &collider::center)
      .field("is_trigger", &collider::is_trigger);
}

collider::collider() : impl(std::make_unique<state>()) {}

// The copy gets a fresh state: it belongs to no world or body until its own awake.
collider::collider(const collider& o)
    : typed_component<collider>(o),
      shape(o.shape),
      shape_text(o.shape_text),
      radius(o.radius),
      size(o.size),
      center(o.center),
      is_trigger(o.is_trigger),
      impl(std::make_unique<state>()) {}

collider::~collider() = default;

// The search starts at the collider's own object, so the nearest body wins.
rigid_body* collider::attached_body() const {
  for (const scene_object* o = &object(); o; o = o->parent())
    if (auto* b = o->get_component<rigid_body>()) return b;
  return nullptr;
}

void collider::awake() {
  if (!object().world()) return;
  if (!shape_text.empty()) {
    const shape_name* found = nullptr;
    for (const shape_name& n : shape_names)
      if (shape_text == n.text) found = &n;
    // An unknown name leaves shape as it was, and the collider is still queued.
    if (found)
      shape = found->kind;
    else
      world().log.error("collider on " + object().name() + ": unknown shape " + shape_text);
  }
  if (!world().physics) return;
  impl->physics = world().physics->impl.get();
  impl->physics->queue(*this);
}

void collider::on_enable() {
  // queue skips a collider already waiting, so waking and enabling before one flush place it once.
  if (impl->physics) impl->physics->queue(*this);
}

void collider::on_disable() {
  if (impl->physics) impl->physics->take_out(*this);
}

void collider::on_destroy() {
  if (!impl->physics) return;
  impl->physics->take_out(*this);
  // Cleared last, since take_out is reached through it; from here a body's rebuild passes this
  // collider over.
  impl->physics = nullptr;
}

}  // namespace af
