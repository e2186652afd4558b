/*
 * Retires and pre-sizes the slots behind weak references; a freed index waits in free_slots_ for
 * the next acquire.
 */
#include "platform/core/handle.h"

#include <algorithm>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace af {

void handle_table::make_room(std::size_t n) {
  const std::size_t reused = free_slots_.size();
  if (n <= reused) return;
  auto& s = slots_;
  // The extra one is slot 0, which the first acquire adds.
  const std::size_t more = n - reused + (s.empty() ? 1 : 0);
  if (s.capacity() - s.size() < more) s.reserve(std::max(s.size() + more, 2 * s.capacity()));
}

void handle_table::release(raw_handle h) {
  auto& s = slots_;
  if (h.index == 0 || h.index >= s.size()) return;
  slot& at = s[h.index];
  if (at.generation != h.generation) return;
  at.target = nullptr;
  // Old handles to this slot stop matching here, so releasing one twice returns above.
  ++at.generation;
  free_slots_.push_back(h.index);
}

object_ref::object_ref(scene_object* o) : raw(o ? o->handle() : raw_handle{}) {}

}  // namespace af
