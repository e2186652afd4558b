#pragma once
// The kinds of an object's components beside the components, in their order: a lookup by kind
// reads these few slots and never the components. The first slots sit inside the object, on
// one cache line.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/block_pool.h"

namespace af {

class component;
class component_type;

class kind_index {
 public:
  void add(const component_type* kind, component* c) {
    for (slot& s : near_)
      if (!s.c) {
        s = {kind, c};
        return;
      }
    far_.push_back({kind, c});
  }

  component* find(const component_type* kind) const {
    component* found = nullptr;
    visit(kind, [&](component* c) {
      found = c;
      return false;
    });
    return found;
  }

  // Calls f for every component of the kind, in order, while f returns true.
  template <class F>
  void visit(const component_type* kind, F&& f) const {
    for (const slot& s : near_) {
      if (!s.c) return;
      if (s.kind == kind && !f(s.c)) return;
    }
    for (const slot& s : far_)
      if (s.kind == kind && !f(s.c)) return;
  }

  // A destroyed component: its slot matches no kind from now on.
  void forget(const component* c) {
    for (slot& s : near_)
      if (s.c == c) s.kind = nullptr;
    for (slot& s : far_)
      if (s.c == c) s.kind = nullptr;
  }

  // Drops the forgotten slots, keeping the order of the others.
  void sweep() {
    const std::size_t total = near_slots + far_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < total && at(i).c; ++i)
      if (at(i).kind) at(kept++) = at(i);
    for (std::size_t i = kept; i < near_slots; ++i) near_[i] = {};
    far_.resize(kept > near_slots ? kept - near_slots : 0);
  }

 private:
  struct slot {
    const component_type* kind = nullptr;  // null once the component is destroyed
    component* c = nullptr;                // null: the slot and those after it are free
  };
  static constexpr std::size_t near_slots = 4;
  slot& at(std::size_t i) { return i < near_slots ? near_[i] : far_[i - near_slots]; }
  std::array<slot, near_slots> near_{};
  std::vector<slot, pooled_allocator<slot>> far_;  // pooled like the object's other lists
};

}  // namespace af
