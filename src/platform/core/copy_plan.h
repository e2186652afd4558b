#pragma once
// A tree of objects laid out flat for copying: its objects in the order a copy makes them (depth
// first, each after its parent), the components each one carries, and the reference fields that
// may point inside the tree, with the tree's members found by the handle such a field holds. A
// stored template gets its plan once; a copy reads names, tags, transforms, active flags and
// settings from the tree itself, so only the tree's shape is fixed when the plan is made.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/handle.h"

namespace af {

class scene_object;

class copy_plan {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

  struct object_step {
    const scene_object* source;
    std::uint32_t parent;  // an earlier step, or none for the root
  };
  // A field of the component made in that place of the copy's components. What a single
  // reference held when the plan was made, and the member it named then, save the search while
  // it still holds that.
  struct reference_step {
    std::uint32_t component;
    std::uint32_t offset;  // from the component's start
    enum class kind : std::uint8_t { object, object_list, component } what;
    raw_handle held;
    std::uint32_t member;
  };

  copy_plan() = default;
  explicit copy_plan(const scene_object& root);
  // Lays out another tree, in the room the last one left.
  void lay_out(const scene_object& root);

  const std::vector<object_step>& objects() const { return objects_; }
  std::size_t component_count() const { return component_count_; }
  // Of the components, those whose types have per-frame hooks.
  std::size_t updater_count() const { return updater_count_; }
  std::size_t late_updater_count() const { return late_updater_count_; }
  const std::vector<reference_step>& references() const { return references_; }

  // Which member of the tree the handle names: objects are numbered from 0 in step order, then
  // components from objects().size() on in the order the copy makes them; none for anything
  // outside the tree (or gone).
  std::uint32_t member_of(raw_handle h) const;

 private:
  void add(const scene_object& o, std::uint32_t parent);

  std::vector<object_step> objects_;
  std::size_t component_count_ = 0;
  std::size_t updater_count_ = 0;
  std::size_t late_updater_count_ = 0;
  std::vector<reference_step> references_;
  // (handle, member) sorted by the handle's slot.
  std::vector<std::pair<raw_handle, std::uint32_t>> members_;
};

}  // namespace af
