/*
 * Keeps a scene tree node's cached state in step with its parent chain. Active state is pushed
 * down: a change to the flag or the parent rewrites the cached flag across the subtree at once.
 * Transforms are pulled: a write marks the object and its descendants dirty, and a read brings the
 * ancestors up to date before working out its own world values. Components are linked to the
 * object first and reported to the world after, because the world may wake them immediately.
 * Objects without a world skip that reporting.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/bit_cast.h"
#include "platform/core/block_pool.h"
#include "platform/core/world.h"

namespace af {

namespace {
// Never destroyed, so objects freed while the program exits can still give their blocks back.
block_pool& object_pool() {
  static auto* pool = new block_pool(sizeof(scene_object), alignof(scene_object));
  return *pool;
}
}  // namespace

void* scene_object::operator new(std::size_t, std::align_val_t) { return object_pool().take(); }

void scene_object::operator delete(void* p, std::align_val_t) { object_pool().give_back(p); }

scene_object::scene_object(std::string name, af::world* w)
    : world_(w), handle_(handle_table::acquire(this)), serial_(0), name_(std::move(name)) {}

scene_object::scene_object(std::string_view name, std::string_view tag, af::world* w)
    : world_(w), handle_(handle_table::acquire(this)), serial_(0), name_(name), tag_(tag) {}

scene_object::~scene_object() {
  handle_table::release(handle_);
  for (auto& c : components_) handle_table::release(c->handle_);
}

void scene_object::set_tag(std::string t) {
  if (t == tag_) return;
  // The world needs the old tag to drop the index entry and reads the new one from the object, so
  // tag_ changes before the call.
  std::string old = std::move(tag_);
  tag_ = std::move(t);
  if (world_) world_->tag_changed(*this, old);
}

void scene_object::refresh_active_in_hierarchy() {
  bool now = active_ && (!parent_ || parent_->active_in_hierarchy_);
  if (now == active_in_hierarchy_) return;  // the subtree already agrees
  active_in_hierarchy_ = now;
  for (auto& c : components_) c->flags_.object_active = now;
  if (now && world_) world_->note_activation();
  for (scene_object* ch : children_) ch->refresh_active_in_hierarchy();
}

void scene_object::set_active(bool on) {
  if (on == active_) return;
  // Taken before the change; the whole subtree's flags are then settled before the first hook
  // runs, so hooks see a consistent tree.
  bool was = active_in_hierarchy();
  active_ = on;
  refresh_active_in_hierarchy();
  notify_enable_changes(was);
}

void scene_object::notify_enable_changes(bool was_active) {
  bool now = active_in_hierarchy();
  if (was_active == now || !world_) return;
  for (auto& c : components_) {
    if (c->flags_.destroyed || !c->flags_.enabled || !c->awoken_) continue;
    if (now)
      c->on_enable();
    else
      c->on_disable();
  }
  // A child whose own flag is off was inactive before and after, so nothing below it is told.
  for (scene_object* ch : children_)
    if (ch->active_) ch->notify_enable_changes(was_active);
}

scene_object& scene_object::root() {
  scene_object* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

void scene_object::detach_from_parent() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
}

void scene_object::set_parent(scene_object* p, bool keep_world) {
  if (p == parent_ || p == this) return;
  // World values must be read under the old parent; after the move the same local values mean
  // another place.
  vec3 pos = position();
  quat rot = rotation();
  vec3 scale = lossy_scale();
  bool was_root = parent_ == nullptr;
  detach_from_parent();
  parent_ = p;
  if (p) p->children_.push_back(this);
  refresh_active_in_hierarchy();
  mark_transform_dirty();
  if (world_) {
    if (was_root && p) std::erase(world_->roots_, this);
    if (!was_root && !p) world_->roots_.push_back(this);
  }
  if (keep_world) {
    set_position(pos);
    set_rotation(rot);
    // Local scale is the world scale divided by the parent's, axis by axis: world scale 2 under a
    // parent of 4 stores 0.5.
    vec3 ps = p ? p->lossy_scale() : vec3(1);
    set_local_scale(scale / ps);
  }
}

// An empty path gives this object, and ".." above a root gives null. For "wing/flap" the first
// turn looks for wing among the children, the second for flap among wing's.
scene_object* scene_object::find_child(std::string_view path) const {
  const scene_object* at = this;
  while (!path.empty() && at) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part == ".") continue;
    if (part == "..") {
      at = at->parent_;
      continue;
    }
    const scene_object* next = nullptr;
    for (scene_object* ch : at->children_)
      if (!ch->destroyed_ && ch->name_ == part) {
        next = ch;
        break;
      }
    at = next;
  }
  return const_cast<scene_object*>(at);
}

// An object counts as its own descendant.
bool scene_object::is_descendant_of(const scene_object& o) const {
  for (const scene_object* p = this; p; p = p->parent_)
    if (p == &o) return true;
  return false;
}

void scene_object::mark_subtree_dirty() const {
  transform_dirty_ = true;
  if (!clean_children_) return;
  // Children can share a bit, so a visit may reach one that is already dirty; mark_transform_dirty
  // returns at once there unless something below it is clean.
  const std::uint32_t visit = clean_children_;
  clean_children_ = 0;
  for (const scene_object* ch : children_)
    if (visit & child_bit(ch)) ch->mark_transform_dirty();
}

void scene_object::refresh_world_transform() const {
  if (!transform_dirty_) return;
  // plain_parent refreshes the parent, and so the chain up to the root, before its world fields
  // are read here.
  if (!plain_parent()) {
    world_rotation_ = parent_->world_rotation_ * local_rotation_;
    world_scale_ = parent_->world_scale_ * local_scale_;
    world_position_ = parent_->world_position_ +
                      parent_->world_rotation_ * (parent_->world_scale_ * local_position_);
  } else {
    world_rotation_ = local_rotation_;
    world_scale_ = local_scale_;
    world_position_ = local_position_;
  }
  world_identity_ =
      world_position_ == vec3(0) && world_rotation_ == quat(1, 0, 0, 0) && world_scale_ == vec3(1);
  transform_dirty_ = false;
  // The parent was brought up to date first, so its ancestors already know of a clean one.
  if (parent_) parent_->clean_children_ |= child_bit(this);
}

void scene_object::set_local_euler_angles(vec3 e) {
  // Called on its own line because || would skip the second call, and with it the storing of that
  // angle.
  const bool pitch_turned = take_written_angle(0, e.x);
  if (take_written_angle(1, e.y) || pitch_turned)
    pitch_and_heading_ = pitch_and_heading_turn(written_halves_[0], written_halves_[1]);
  take_written_angle(2, e.z);
  set_local_rotation(quat_from_euler(pitch_and_heading_, written_halves_[2]));
  // Aircraft read and write their angles several times a frame: keep the read-back.
  local_euler_ = euler_bands(e);
  // Set last, because set_local_rotation clears it.
  local_euler_valid_ = true;
}

bool scene_object::take_written_angle(int axis, float degrees) {
  // Bits are compared because NaN never equals itself: a repeated NaN counts as unchanged, while 0
  // and -0 count as different.
  if (bit_cast<std::uint32_t>(degrees) == bit_cast<std::uint32_t>(written_[axis])) return false;
  written_[axis] = degrees;
  written_halves_[axis] = half_angle_of(degrees);
  return true;
}

void scene_object::set_position(vec3 p) {
  set_local_position(plain_parent() ? p : parent_->inverse_transform_point(p));
}

// Under a plain parent the world position is the local one: no need to bring it up to date
// first, and things moved every step (debris, shells) are seldom read in between.
void scene_object::translate(vec3 world_offset) {
  if (plain_parent())
    set_local_position(local_position_ + world_offset);
  else
    set_position(position() + world_offset);
}

void scene_object::set_rotation(quat q) {
  // The local rotation is normalised as it is stored.
  set_local_rotation(plain_parent() ? q : glm::inverse(parent_->rotation()) * glm::normalize(q));
}

// Under a parent that is not turned (a root, or a group like a side of a battle) the world
// angles are the local ones.
bool scene_object::unturned_parent() const {
  return !parent_ || parent_->rotation() == quat(1, 0, 0, 0);
}

// Groups that only gather objects (a scene's roots, a side of a battle) leave their
// children's transforms as they are: the world values are the local ones, without the sums.
bool scene_object::plain_parent() const {
  if (!parent_) return true;
  parent_->refresh_world_transform();
  return parent_->world_identity_;
}

vec3 scene_object::euler_angles() const {
  return unturned_parent() ? local_euler_angles() : euler_from_quat(rotation());
}

void scene_object::set_euler_angles(vec3 e) {
  if (unturned_parent())
    set_local_euler_angles(e);
  else
    set_rotation(quat_from_euler(e));
}

vec3 scene_object::lossy_scale() const {
  refresh_world_transform();
  return world_scale_;
}

vec3 scene_object::transform_point(vec3 local) const {
  refresh_world_transform();
  return world_position_ + world_rotation_ * (world_scale_ * local);
}

vec3 scene_object::inverse_transform_point(vec3 world_point) const {
  vec3 s = lossy_scale();
  // An axis scaled to 0 cannot be undone; dividing by 1 keeps it finite. With position 10 and
  // scale 2, unturned, world 14 gives local 2.
  vec3 safe{s.x != 0 ? s.x : 1, s.y != 0 ? s.y : 1, s.z != 0 ? s.z : 1};
  return (glm::inverse(rotation()) * (world_point - position())) / safe;
}

void scene_object::set_forward(vec3 dir) {
  if (normalized(dir) == vec3(0)) return;
  set_rotation(quat_look_rotation(dir, vec3(0, 1, 0)));
}

void scene_object::look_at(vec3 point) { set_forward(point - position()); }

component* scene_object::add_component(std::unique_ptr<component> c) {
  // Read before the move: in a single call the pointer could be emptied before type() ran on it.
  const component_type& type = c->type();
  return add_component(std::move(c), type);
}

component* scene_object::add_component(std::unique_ptr<component> c, const component_type& type) {
  component* p = attach_component(std::move(c), type);
  // Outside a build this runs awake at once, so the component must be fully attached by now.
  if (world_) world_->register_component(*p, type);
  return p;
}

component* scene_object::attach_component(std::unique_ptr<component> c,
                                          const component_type& type) {
  component* p = c.get();
  p->object_ = this;
  p->handle_ = handle_table::acquire(p);
  p->flags_.object_active = active_in_hierarchy();
  components_.push_back(std::move(c));
  kinds_.add(&type, p);
  return p;
}

component* scene_object::get_component(const component_type& t) const { return kinds_.find(&t); }

component* scene_object::get_component_in_children(const component_type& t,
                                                   bool include_inactive) const {
  component* found = nullptr;
  // collect does not stop at the first match, so later ones are ignored here. It tests each
  // object's own flag from this one down, not ancestors above.
  collect(t, include_inactive, [&](component* c) {
    if (!found) found = c;
  });
  return found;
}

}  // namespace af
