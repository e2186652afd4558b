/*
 * Flattens an object tree into arrays that a copy can run through in order. One recursive walk
 * collects the objects, the component counts and the reference fields. Components are then
 * numbered, the handle table is sorted by slot, and single references are matched against it; the
 * matching is a binary search, so it has to come last.
 */
#include "platform/core/copy_plan.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace af {

namespace {
copy_plan::reference_step::kind kind_of(const field_info& f) {
  using kind = copy_plan::reference_step::kind;
  if (f.kind != field_kind::object) return kind::component;
  return f.is_list ? kind::object_list : kind::object;
}

bool slot_before(const std::pair<raw_handle, std::uint32_t>& m, std::uint32_t slot) {
  return m.first.index < slot;
}
}  // namespace

copy_plan::copy_plan(const scene_object& root) { lay_out(root); }

void copy_plan::lay_out(const scene_object& root) {
  objects_.clear();
  references_.clear();
  members_.clear();
  component_count_ = updater_count_ = late_updater_count_ = 0;
  add(root, none);
  // Components are numbered after all the objects.
  const auto first_component = static_cast<std::uint32_t>(objects_.size());
  std::uint32_t next = first_component;
  // Goes through objects and components in the same order as add, so a component's number less the
  // object count is its place among the components. With 3 objects the first component is member
  // 3.
  for (const object_step& step : objects_)
    for (const auto& c : step.source->components()) members_.push_back({c->handle(), next++});
  std::sort(members_.begin(), members_.end(),
            [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
  // Lists keep `none`, since one member cannot stand for several items.
  for (reference_step& r : references_)
    if (r.what != reference_step::kind::object_list) r.member = member_of(r.held);
}

void copy_plan::add(const scene_object& o, std::uint32_t parent) {
  const auto at = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back({&o, parent});
  members_.push_back({o.handle(), at});
  for (const auto& c : o.components()) {
    const component_type& type = c->type();
    updater_count_ += type.has_update;
    late_updater_count_ += type.has_late_update;
    // The const is cast away to call address; the fields are only read here.
    auto* start = reinterpret_cast<char*>(const_cast<component*>(c.get()));
    for (const field_info* f : type.reference_fields) {
      char* at = static_cast<char*>(f->address(start));
      const auto what = kind_of(*f);
      // Every ref<T> has the layout of component_ref_base.
      const raw_handle held =
          what == reference_step::kind::object      ? reinterpret_cast<object_ref*>(at)->raw
          : what == reference_step::kind::component ? reinterpret_cast<component_ref_base*>(at)->raw
                                                    : raw_handle{};
      references_.push_back({static_cast<std::uint32_t>(component_count_),
                             static_cast<std::uint32_t>(at - start), what, held, none});
    }
    ++component_count_;
  }
  for (const scene_object* child : o.children()) add(*child, at);
}

// Searches by slot, then compares the whole handle, so one that merely shares a slot with a member
// gives none.
std::uint32_t copy_plan::member_of(raw_handle h) const {
  auto at = std::lower_bound(members_.begin(), members_.end(), h.index, slot_before);
  return at != members_.end() && at->first == h ? at->second : none;
}

}  // namespace af
