#pragma once
// Weak references to scene objects and components: a slot index and a generation. A reference
// to something destroyed reads as empty from the moment of destruction on.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace af {

class scene_object;
class component;

struct raw_handle {
  std::uint32_t index = 0;  // slot 0 is never handed out: the empty reference
  std::uint32_t generation = 0;
  bool operator==(const raw_handle&) const = default;
};

class handle_table {
 public:
  // Inline, like lookup: a battle's start takes tens of thousands at once.
  static raw_handle acquire(void* target) {
    std::vector<slot>& s = slots_;
    if (s.empty()) s.emplace_back();  // slot 0 stays empty
    std::vector<std::uint32_t>& f = free_slots_;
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
  static void release(raw_handle h);
  // Room for n more, asked for by a copy of a tree before it takes them one by one.
  static void make_room(std::size_t n);
  // Inline: every reference read in the game goes through here.
  static void* lookup(raw_handle h) {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const slot& at = slots_[h.index];
    return at.generation == h.generation ? at.target : nullptr;
  }

 private:
  struct slot {
    void* target = nullptr;
    std::uint32_t generation = 1;
  };
  // Members rather than function statics, so a lookup reads them without a guard (the
  // browser's library has no constant vector, so no constinit); the first acquire adds slot 0,
  // which stays empty.
  static inline std::vector<slot> slots_;
  static inline std::vector<std::uint32_t> free_slots_;
};

class object_ref {
 public:
  object_ref() = default;
  object_ref(scene_object* o);  // NOLINT: references are made from objects everywhere
  scene_object* get() const { return static_cast<scene_object*>(handle_table::lookup(raw)); }
  scene_object* operator->() const {
    scene_object* o = get();
    assert(o && "dereferencing an empty object reference");
    return o;
  }
  scene_object& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const object_ref& o) const { return get() == o.get(); }

  raw_handle raw;
};

// Common layout of every component reference, so the field tables can remap them untyped.
struct component_ref_base {
  raw_handle raw;
  component* get_component() const { return static_cast<component*>(handle_table::lookup(raw)); }
};

template <class T>
class ref : public component_ref_base {
 public:
  ref() = default;
  ref(T* c);  // NOLINT
  T* get() const { return static_cast<T*>(get_component()); }
  T* operator->() const {
    T* c = get();
    assert(c && "dereferencing an empty component reference");
    return c;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get_component() != nullptr; }
  bool operator==(const ref& o) const { return get() == o.get(); }
};

}  // namespace af
