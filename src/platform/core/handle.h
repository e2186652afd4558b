#pragma once
// Weak references to scene objects and components: a slot index and a generation. A reference
// to something destroyed reads as empty from the moment of destruction on.
#include <cassert>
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
  static raw_handle acquire(void* target);
  static void release(raw_handle h);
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
  // Constant-initialised, so a lookup reads it without a guard; the first acquire adds slot 0,
  // which stays empty.
  static constinit inline std::vector<slot> slots_;
  static std::vector<std::uint32_t>& free_slots();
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
