#pragma once
// The component base: what the engine calls on the game's classes, and the scheduling each
// component may ask for. Game classes derive from typed_component<their own class>.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/bit_cast.h"
#include "platform/core/handle.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace af {

class scene_object;
class world;
class collider;
struct contact;

class component_type {
 public:
  std::string name;
  type_description description;
  // Plain functions: a battle's start clones tens of thousands of components.
  std::unique_ptr<component> (*create)() = nullptr;
  std::unique_ptr<component> (*clone)(const component&) = nullptr;
  // Whether the type has its own per-frame hooks; the world calls only those that do.
  bool has_update = true;
  bool has_late_update = true;
  // Whether the type is a kind of button (declares `static constexpr bool is_button = true`):
  // an overlay picture with an enabled one is clickable.
  bool is_button = false;
  // The fields that refer to objects or components, which a template copy remaps.
  std::vector<const field_info*> reference_fields;

  // Looks a registered type up by its content name; nullptr when unknown.
  static const component_type* find(std::string_view name);
  static component_type& add(std::string name);
};

class component {
 public:
  component() = default;
  // A copy takes the settings, never the identity of the original.
  component(const component& o) { flags_.enabled = o.flags_.enabled; }
  component& operator=(const component&) = delete;
  virtual ~component() = default;
  // From pools by size: a battle makes tens of thousands at once.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  virtual const component_type& type() const = 0;

  // Engine hooks, in the order of the frame described in world.h.
  virtual void awake() {}
  virtual void start() {}
  // Out of line: inline, the frame's passes would test every call against these empty ones.
  virtual void update();
  virtual void late_update();
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_contact_stay(const contact&) {}
  virtual void on_trigger_enter(collider&) {}
  virtual void on_click() {}

  scene_object& object() const { return *object_; }
  inline af::world& world() const;  // defined beside scene_object
  raw_handle handle() const { return handle_; }
  bool enabled() const { return flags_.enabled; }
  void set_enabled(bool on);
  // Enabled, on an object active in its hierarchy, and not destroyed.
  bool active_and_enabled() const {
    return flags_.enabled && !flags_.destroyed && flags_.object_active;
  }
  // Started, not resting and active_and_enabled: what the frame's passes ask of every component.
  bool updates() const { return bit_cast<std::uint32_t>(flags_) == updating; }
  // A resting component is passed over by the update passes at no more than that one read, and
  // takes its old place in them again once it stops resting: for components that mostly have
  // nothing to do in a frame until something else gives them work.
  void set_resting(bool on) {
    resting_ = on;
    flags_.running = started_ && !on;
  }

  template <class T>
  T* get_component() const;

  // By method name through the type's table; the name must be there.
  void invoke(std::string_view method, float delay);
  void invoke_repeating(std::string_view method, float delay, float interval);
  void cancel_invokes();
  void start_routine(routine r);

 private:
  friend class scene_object;
  friend class world;
  scene_object* object_ = nullptr;
  raw_handle handle_;
  // Side by side, so that one load tells the frame's passes whether to call the component.
  struct frame_flags {
    bool enabled = true;
    bool running = false;  // started and not resting
    // The object's active_in_hierarchy, kept by the object: the frame's checks of every
    // component then need not read the object.
    bool object_active = false;
    bool destroyed = false;
  };
  // The flags' bytes {true, true, true, false}, read as one little-endian word.
  static_assert(std::endian::native == std::endian::little && sizeof(frame_flags) == 4);
  static constexpr std::uint32_t updating = 0x00010101;
  frame_flags flags_;
  bool awoken_ = false;
  bool started_ = false;
  bool resting_ = false;
};

template <class T>
const component_type& component_type_of() {
  static component_type* t = nullptr;
  if (!t) {
    // Set before describing, so types that refer to each other resolve.
    t = &component_type::add(T::type_name);
    t->create = [] { return std::unique_ptr<component>(new T()); };
    t->clone = [](const component& c) {
      return std::unique_ptr<component>(new T(static_cast<const T&>(c)));
    };
    // A hook T does not declare is the base's, whose member pointer has the base's type.
    t->has_update = !std::is_same_v<decltype(&T::update), void (component::*)()>;
    t->has_late_update = !std::is_same_v<decltype(&T::late_update), void (component::*)()>;
    if constexpr (requires { T::is_button; }) t->is_button = T::is_button;
    describer<T> d(t->description);
    T::describe(d);
    for (const field_info& f : t->description.fields)
      if (f.kind == field_kind::object || f.kind == field_kind::component_reference)
        t->reference_fields.push_back(&f);
  }
  return *t;
}

template <class T>
class typed_component : public component {
 public:
  const component_type& type() const final { return component_type_of<T>(); }
  static void describe(describer<T>&) {}
};

template <class T>
ref<T>::ref(T* c) {
  if (c) raw = c->handle();
}

}  // namespace af
