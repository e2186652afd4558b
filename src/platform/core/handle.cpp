#include "platform/core/handle.h"

#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace af {

std::vector<std::uint32_t>& handle_table::free_slots() {
  static std::vector<std::uint32_t> f;
  return f;
}

raw_handle handle_table::acquire(void* target) {
  auto& s = slots_;
  if (s.empty()) s.emplace_back();
  auto& f = free_slots();
  std::uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.size());
    s.emplace_back();
  }
  s[index].target = target;
  return {index, s[index].generation};
}

void handle_table::release(raw_handle h) {
  auto& s = slots_;
  if (h.index == 0 || h.index >= s.size()) return;
  slot& at = s[h.index];
  if (at.generation != h.generation) return;
  at.target = nullptr;
  ++at.generation;
  free_slots().push_back(h.index);
}

object_ref::object_ref(scene_object* o) : raw(o ? o->handle() : raw_handle{}) {}

}  // namespace af
