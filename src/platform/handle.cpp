/*
 * Maps handles, each an index with a generation, to pointers through one table shared by the whole
 * process. acquire reuses a freed slot before it grows the table, release raises the slot's
 * generation, and lookup compares generations, so a handle kept after its release finds null and
 * not the slot's next owner.
 */
#include "platform/handle.h"

#include <vector>

#include "platform/component.h"
#include "platform/scene_object.h"

namespace af {

namespace {
struct slot {
  void* target = nullptr;
  std::uint32_t generation = 1;
};

struct table {
  // Slot 0 is made up front and not handed out; release and lookup refuse index 0.
  std::vector<slot> slots{1};
  std::vector<std::uint32_t> free;
};

table& the_table() {
  static table t;
  return t;
}
}  // namespace

raw_handle handle_table::acquire(void* target) {
  table& t = the_table();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].target = target;
  return {index, t.slots[index].generation};
}

void handle_table::release(raw_handle h) {
  table& t = the_table();
  if (h.index == 0 || h.index >= t.slots.size()) return;
  slot& s = t.slots[h.index];
  if (s.generation != h.generation) return;
  s.target = nullptr;
  // Once {5, 1} is released, slot 5 is at generation 2: a second release of {5, 1} returns early,
  // so index 5 cannot enter the free list twice.
  ++s.generation;
  t.free.push_back(h.index);
}

void* handle_table::lookup(raw_handle h) {
  const table& t = the_table();
  if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
  const slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.target : nullptr;
}

object_ref::object_ref(scene_object* o) : raw(o ? o->handle() : raw_handle{}) {}

}  // namespace af
