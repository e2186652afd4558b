/*
 * Gathers the objects carrying one tag into parallel arrays and reuses them until something makes
 * them stale. A search goes through of() to current(), which gathers again when needed;
 * enemies_of() and enemies_packed() then derive what one side sees from that list. Index i means
 * the same object in objects, handles, sides, x, y and z. There is one cached list, so a call to
 * current() that gathers again overwrites what earlier returned references show.
 */
#include "battle/ai/target_board.h"

#include <memory>

#include "platform/core/scene_object.h"

namespace af {

target_board& target_board::of(world& w) {
  if (auto* b = w.system<target_board>()) return *b;
  auto made = std::make_unique<target_board>();
  target_board& b = *made;
  w.add_system(std::move(made));
  return b;
}

void target_board::note_change(world& w) {
  if (auto* b = w.system<target_board>()) b->valid_ = false;
}

const target_board::entry_list& target_board::current(world& w, std::string_view tag, pass p) {
  if (!valid_ || p != pass_ || w.frame_count() != frame_ ||
      (p == pass::starts && w.object_count() != objects_) || tag != tag_) {
    // The order matters: index_slots() and note_membership() read the arrays gather() has just
    // filled, and gather() resets the list's membership to 0.
    gather(w, tag, list_);
    list_.index_slots();
    note_membership();
    tag_ = tag;
    valid_ = true;
    pass_ = p;
    frame_ = w.frame_count();
    objects_ = w.object_count();
  }
  return list_;
}

void target_board::gather(world& w, std::string_view tag, entry_list& out) {
  out.objects.clear();
  out.handles.clear();
  out.sides.clear();
  out.side_roots.clear();
  out.x.clear();
  out.y.clear();
  out.z.clear();
  const scene_object* last_parent = nullptr;
  std::uint32_t last_side = no_side;
  w.for_each_with_tag(tag, [&](scene_object& o) {
    const scene_object* parent = o.parent();
    // Aircraft share a few parents (the sides' roots): their roots are looked up once.
    if (!parent || parent != last_parent) {
      // Sides are numbered by first appearance, so roots A, B, A give 0, 1, 0. An object without a
      // parent is looked up every time, as null can't stand for a shared root.
      last_parent = parent;
      const scene_object* root = &o.root();
      last_side = out.side_of(root);
      if (last_side == no_side) {
        last_side = static_cast<std::uint32_t>(out.side_roots.size());
        out.side_roots.push_back(root);
      }
    }
    const vec3 p = o.position();
    out.objects.push_back(&o);
    out.handles.push_back(o.handle());
    out.sides.push_back(last_side);
    out.x.push_back(p.x);
    out.y.push_back(p.y);
    out.z.push_back(p.z);
  });
  // One more for no side.
  out.membership = 0;
  out.enemies_made_.assign(out.side_roots.size() + 1, false);
  // These vectors only grow, so buffers of earlier gatherings can be reused; the flags tell
  // whether their contents belong to this one.
  if (out.enemies_.size() < out.enemies_made_.size()) out.enemies_.resize(out.enemies_made_.size());
  out.packed_made_.assign(out.side_roots.size() + 1, false);
  if (out.packed_.size() < out.packed_made_.size()) out.packed_.resize(out.packed_made_.size());
}

// Positions are not compared, so movement alone keeps the number.
void target_board::note_membership() {
  if (list_.handles != last_handles_ || list_.sides != last_sides_ ||
      list_.side_roots != last_roots_) {
    ++membership_;
    last_handles_ = list_.handles;
    last_sides_ = list_.sides;
    last_roots_ = list_.side_roots;
  }
  list_.membership = membership_;
}

std::uint32_t target_board::entry_list::side_of(const scene_object* root) const {
  for (std::size_t i = 0; i < side_roots.size(); ++i)
    if (side_roots[i] == root) return static_cast<std::uint32_t>(i);
  return no_side;
}

target_board::target_list target_board::entry_list::enemies_of(std::uint32_t side) const {
  // With two roots, sides 0 and 1 use their own slots and no_side uses slot 2. Any other side must
  // come from this same gathering, or the index runs past the end.
  const std::size_t at = side == no_side ? side_roots.size() : side;
  std::shared_ptr<std::vector<object_ref>>& refs = enemies_[at];
  if (!enemies_made_[at]) {
    enemies_made_[at] = true;
    // Pilots may still hold the last gathering's list: a new one unless none does.
    if (!refs || refs.use_count() > 1) refs = std::make_shared<std::vector<object_ref>>();
    refs->resize(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
      (*refs)[i].raw = sides[i] == side ? raw_handle{} : handles[i];
  }
  return target_list(refs, membership, side);
}

const target_board::packed_enemies& target_board::entry_list::enemies_packed(
    std::uint32_t side) const {
  const std::size_t at = side == no_side ? side_roots.size() : side;
  packed_enemies& packed = packed_[at];
  if (!packed_made_[at]) {
    packed_made_[at] = true;
    packed.clear();
    // Own entries are left out here, not blanked, so packed indices differ from list indices.
    // Sides 0, 1, 0, 1 seen from side 0 pack entries 1 and 3.
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (sides[i] != side) packed.add({x[i], y[i], z[i]}, static_cast<std::uint32_t>(i));
  }
  return packed;
}

void target_board::packed_enemies::clear() {
  x.clear();
  y.clear();
  z.clear();
  entry.clear();
}

void target_board::packed_enemies::add(vec3 p, std::uint32_t at) {
  x.push_back(p.x);
  y.push_back(p.y);
  z.push_back(p.z);
  entry.push_back(at);
}

void target_board::entry_list::index_slots() {
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const std::uint32_t slot = handles[i].index;
    // New slots get UINT32_MAX, which fails the range check in position_of() until an entry claims
    // them.
    if (slot >= entry_of_slot_.size()) entry_of_slot_.resize(slot + 1, UINT32_MAX);
    entry_of_slot_[slot] = static_cast<std::uint32_t>(i);
  }
}

}  // namespace af
