/*
 * Holds the registry of component types and the parts of component that need the world or its
 * scene object. Memory comes from size-sorted pools, while delayed calls and routines are handed
 * to the world together with the component they belong to.
 */
#include "platform/core/component.h"

#include <map>

#include "platform/core/block_pool.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
// Deliberately not destroyed at exit, so components that die during static destruction still have
// a pool to return to.
sized_pools& component_pools() {
  static auto* pools = new sized_pools;
  return *pools;
}

std::map<std::string, std::unique_ptr<component_type>, std::less<>>& registry() {
  static std::map<std::string, std::unique_ptr<component_type>, std::less<>> r;
  return r;
}
}  // namespace

void* component::operator new(std::size_t size) { return component_pools().take(size); }

// The virtual destructor makes `size` that of the actual class, so the block returns to the pool
// it came from.
void component::operator delete(void* p, std::size_t size) { component_pools().give_back(p, size); }

const component_type* component_type::find(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second.get();
}

component_type& component_type::add(std::string name) {
  // A name already registered gives back the same entry, so references to a type stay good.
  auto& slot = registry()[name];
  if (!slot) {
    slot = std::make_unique<component_type>();
    slot->name = std::move(name);
  }
  return *slot;
}

void component::update() {}

void component::late_update() {}

void component::set_enabled(bool on) {
  if (on == flags_.enabled) return;
  flags_.enabled = on;
  // Only a component that has not started yet can be waiting for this.
  if (on && !started_ && object_ && object_->world()) object_->world()->note_activation();
  // The flag is already changed, but the hooks run only for an awoken, undestroyed component on an
  // active object.
  if (!object_ || !awoken_ || flags_.destroyed || !object_->active_in_hierarchy()) return;
  if (on)
    on_enable();
  else
    on_disable();
}

void component::invoke(std::string_view method, float delay) {
  world().schedule(*this, method, delay, 0, false);
}

void component::invoke_repeating(std::string_view method, float delay, float interval) {
  world().schedule(*this, method, delay, interval, true);
}

void component::cancel_invokes() { world().cancel_schedules(*this); }

void component::start_routine(routine r) { world().adopt_routine(*this, std::move(r)); }

void start_named_routine(void* owner_component, routine r) {
  // A void* carries no type: the pointer must have been a component* when it was converted, or the
  // cast does not give back the component.
  static_cast<component*>(owner_component)->start_routine(std::move(r));
}

}  // namespace af
