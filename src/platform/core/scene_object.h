#pragma once
// A node of the scene graph: name, tag, active flag, parent and children, a transform, and
// the components attached to it.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/kind_index.h"
#include "platform/core/math.h"

namespace af {

class world;

class alignas(64) scene_object {
 public:
  static constexpr std::string_view untagged = "Untagged";  // the tag of a new object
  // From pools, like the objects: a battle makes thousands of these lists at once.
  using child_list = std::vector<scene_object*, pooled_allocator<scene_object*>>;
  using component_list =
      std::vector<std::unique_ptr<component>, pooled_allocator<std::unique_ptr<component>>>;
  scene_object(std::string name, af::world* w);
  ~scene_object();
  scene_object(const scene_object&) = delete;
  scene_object& operator=(const scene_object&) = delete;
  // From a pool of blocks: a battle makes thousands at once.
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void operator delete(void* p, std::align_val_t alignment);

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t);
  raw_handle handle() const { return handle_; }
  std::uint64_t serial() const { return serial_; }
  // Null for objects outside a scene (stored templates).
  af::world* world() const { return world_; }
  bool destroyed() const { return destroyed_; }

  bool active_self() const { return active_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_ && !destroyed_; }
  void set_active(bool on);
  bool survives_scene_load() const { return survive_; }
  void keep_across_scene_loads() { survive_ = true; }

  scene_object* parent() const { return parent_; }
  const child_list& children() const { return children_; }
  scene_object& root();
  // Keeps the world position, rotation and scale unless told otherwise.
  void set_parent(scene_object* p, bool keep_world = true);
  // A child by name, or a path of names separated by '/'.
  scene_object* find_child(std::string_view path) const;
  bool is_descendant_of(const scene_object& o) const;

  // Transform. Local values are relative to the parent; world values are derived.
  vec3 local_position() const { return local_position_; }
  void set_local_position(vec3 p) {
    local_position_ = p;
    mark_transform_dirty();
  }
  quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(quat q) {
    local_rotation_ = glm::normalize(q);
    local_euler_valid_ = false;
    mark_transform_dirty();
  }
  vec3 local_scale() const { return local_scale_; }
  void set_local_scale(vec3 s) {
    local_scale_ = s;
    mark_transform_dirty();
  }
  // All three at once, for a new copy: one marking instead of three.
  void set_local_transform(vec3 p, quat q, vec3 s) {
    local_position_ = p;
    local_rotation_ = glm::normalize(q);
    local_euler_valid_ = false;
    local_scale_ = s;
    mark_transform_dirty();
  }
  // Read back from the rotation as it now is, in the read-back bands.
  vec3 local_euler_angles() const {
    if (!local_euler_valid_) {
      local_euler_ = euler_from_quat(local_rotation_);
      local_euler_valid_ = true;
    }
    return local_euler_;
  }
  void set_local_euler_angles(vec3 e);

  // Inline: read for every aircraft by every pilot; the sums run only after a change.
  vec3 position() const {
    if (transform_dirty_) refresh_world_transform();
    return world_position_;
  }
  void set_position(vec3 p);
  quat rotation() const {
    if (transform_dirty_) refresh_world_transform();
    return world_rotation_;
  }
  void set_rotation(quat q);
  vec3 euler_angles() const;
  void set_euler_angles(vec3 e);
  // Whether the world angles are the local ones: no parent, or one that is not turned.
  bool unturned_parent() const;
  vec3 lossy_scale() const;

  vec3 forward() const { return forward_of(rotation()); }
  vec3 up() const { return up_of(rotation()); }
  vec3 right() const { return rotation() * vec3(1, 0, 0); }
  // Faces the direction with the world's up as the up hint, so the bank resets.
  void set_forward(vec3 dir);
  void look_at(vec3 point);
  void translate(vec3 world_offset);
  vec3 transform_point(vec3 local) const;
  vec3 inverse_transform_point(vec3 world_point) const;

  // Components.
  const component_list& components() const { return components_; }
  component* add_component(std::unique_ptr<component> c);
  template <class T>
  T* add_component() {
    return static_cast<T*>(add_component(std::unique_ptr<component>(new T())));
  }
  component* get_component(const component_type& t) const;
  template <class T>
  T* get_component() const {
    return static_cast<T*>(get_component(component_type_of<T>()));
  }
  // This object first, then its descendants depth first; inactive ones too when asked.
  component* get_component_in_children(const component_type& t, bool include_inactive) const;
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    return static_cast<T*>(get_component_in_children(component_type_of<T>(), include_inactive));
  }
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const {
    std::vector<T*> out;
    visit_components_in_children<T>(include_inactive, [&](T* c) { out.push_back(c); });
    return out;
  }
  // The same components handed to `visit` in that order, without the list.
  template <class T, class F>
  void visit_components_in_children(bool include_inactive, F&& visit) const {
    collect(component_type_of<T>(), include_inactive,
            [&](component* c) { visit(static_cast<T*>(c)); });
  }

 private:
  friend class world;
  // A copy's object, named and tagged as it is made.
  scene_object(std::string_view name, std::string_view tag, af::world* w);
  // For a copy, which knows the component's type already and signs its components up with the
  // world together.
  component* add_component(std::unique_ptr<component> c, const component_type& type);
  component* attach_component(std::unique_ptr<component> c, const component_type& type);
  template <class F>
  void collect(const component_type& t, bool include_inactive, F&& f) const {
    if (!include_inactive && !active_) return;
    kinds_.visit(&t, [&](component* c) {
      f(c);
      return true;
    });
    for (scene_object* ch : children_) ch->collect(t, include_inactive, f);
  }
  void detach_from_parent();
  // Cached from the parent chain: everything reads these many times a frame.
  void refresh_active_in_hierarchy();
  // A dirty object none of whose children was brought up to date has nothing more to mark.
  void mark_transform_dirty() const {
    if (transform_dirty_ && !clean_children_) return;
    mark_subtree_dirty();
  }
  void mark_subtree_dirty() const;
  bool plain_parent() const;
  void refresh_world_transform() const;
  static std::uint32_t child_bit(const scene_object* child) {
    auto line = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(child) >> 6);
    return std::uint32_t{1} << ((line * 0x9e3779b1u) >> 27);
  }
  void notify_enable_changes(bool was_active);
  // Keeps a newly written angle and its half angle; whether it changed.
  bool take_written_angle(int axis, float degrees);

  // What pilots, physics and tag lookups read of every aircraft, every frame, comes first and
  // together: one cache line instead of three.
  af::world* world_;
  raw_handle handle_;
  bool active_ = true;
  bool active_in_hierarchy_ = true;
  bool destroyed_ = false;
  // World transform; a dirty object has only dirty descendants.
  mutable bool transform_dirty_ = true;
  mutable bool world_identity_ = true;  // at the origin, unturned, unscaled
  mutable bool local_euler_valid_ = false;
  bool survive_ = false;
  scene_object* parent_ = nullptr;
  mutable vec3 world_position_{0};
  mutable quat world_rotation_{1, 0, 0, 0};
  // Children that may have been brought up to date since this object was last marked, one bit
  // per hash of the child's address; a clear bit means that child and all below it are dirty.
  // Marking visits only those: aircraft move several times a frame, and most of their parts are
  // not read in between.
  mutable std::uint32_t clean_children_ = 0;
  mutable vec3 world_scale_{1};
  vec3 local_position_{0};
  quat local_rotation_{1, 0, 0, 0};
  vec3 local_scale_{1};
  mutable vec3 local_euler_{0};
  kind_index kinds_;  // on the object's third cache line
  std::uint64_t serial_;
  child_list children_;
  std::string name_;
  std::string tag_{untagged};
  component_list components_;
  // The angles last written, their half angles and the turn by pitch and heading: one or two of
  // the three change between most writes. Not a number at first, so the first write works them
  // all out.
  vec3 written_{std::numeric_limits<float>::quiet_NaN()};
  half_angle written_halves_[3];
  quat pitch_and_heading_{1, 0, 0, 0};
};

template <class T>
T* component::get_component() const {
  return object_->get_component<T>();
}

// Inline: components ask for it many times a frame.
af::world& component::world() const { return *object_->world(); }

}  // namespace af
