#include "platform/core/world.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <optional>
#include <unordered_map>

#include "platform/core/content_loader.h"
#include "platform/physics/physics.h"
#include "platform/store/progress_store.h"

namespace af {

namespace {
constexpr double time_epsilon = 1e-6;  // sums of frame durations are not exact
constexpr int max_catch_up_calls = 1000;

// A system that left the call as it is drops out of its list once the call has gone round.
template <class Call>
void call_systems(std::vector<world_system*>& list, world_system::hook h, Call call) {
  bool left = false;
  for (world_system* s : list) {
    call(*s);
    left |= s->leaves(h);
  }
  if (left) std::erase_if(list, [h](const world_system* s) { return s->leaves(h); });
}
}  // namespace

world::world(std::filesystem::path content_dir) : content_dir_(std::move(content_dir)) {}

world::~world() {
  routines_.clear();
  for (auto& o : objects_) mark_destroyed(*o);
  objects_.clear();
}

scene_object* world::create_object(std::string name, scene_object* parent) {
  scene_object* p = make_object(name, scene_object::untagged, nullptr);
  if (parent) p->set_parent(parent, false);
  return p;
}

// A new object at its parent's origin (or a root), indexed once under its tag.
scene_object* world::make_object(std::string_view name, std::string_view tag,
                                 scene_object* parent) {
  auto* p = new scene_object(name, tag, this);
  objects_.emplace_back(p);
  p->serial_ = next_serial_++;
  ++live_objects_;
  if (parent) {
    p->parent_ = parent;
    parent->children_.push_back(p);
    p->refresh_active_in_hierarchy();
  } else {
    roots_.push_back(p);
  }
  index_tag(*p);
  return p;
}

void world::register_component(component& c, const component_type& type) {
  components_.push_back(&c);
  join_passes(c, type);
  pending_starts_.push_back(&c);
  if (building_ > 0) {
    pending_awakes_.push_back(&c);
  } else {
    c.awoken_ = true;
    c.awake();
  }
}

void world::join_passes(component& c, const component_type& type) {
  if (type.has_update) new_updaters_.push_back(&c);
  if (type.has_late_update) new_late_updaters_.push_back(&c);
}

void world::end_build() {
  if (--building_ > 0) return;
  std::vector<component*> awakes;
  awakes.swap(pending_awakes_);
  for (component* c : awakes) {
    if (c->flags_.destroyed || c->awoken_) continue;
    c->awoken_ = true;
    c->awake();
  }
  // The list's room serves the next copy, unless an awake has started another list.
  if (pending_awakes_.empty()) {
    awakes.clear();
    pending_awakes_.swap(awakes);
  }
}

// --- template copies -------------------------------------------------------------------

namespace {
// Room for n more without giving up the doubling: a battle's copies come by the thousand.
template <class V>
void make_room(V& v, std::size_t n) {
  if (v.capacity() - v.size() < n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}
}  // namespace

const copy_plan* world::stored_plan(const scene_object& original) const {
  const auto& plans = templates_of_ ? templates_of_->plans_ : plans_;
  auto it = plans.find(&original);
  return it == plans.end() ? nullptr : it->second.get();
}

void world::copy_room::add(const copy_plan& plan, std::size_t copies) {
  objects += plan.objects().size() * copies;
  components += plan.component_count() * copies;
  updaters += plan.updater_count() * copies;
  late_updaters += plan.late_updater_count() * copies;
}

void world::make_room_for(const copy_room& room) {
  make_room(objects_, room.objects);
  make_room(components_, room.components);
  make_room(new_updaters_, room.updaters);
  make_room(new_late_updaters_, room.late_updaters);
  make_room(pending_starts_, room.components);
  make_room(pending_awakes_, room.components);
  handle_table::make_room(room.objects + room.components);
}

// The whole batch's room at once: growing list by list for each template would copy the lists
// over and over.
void world::expect_copies(const std::vector<copy_count>& batch) {
  copy_room total;
  std::vector<std::pair<const std::string*, std::size_t>> tagged;  // a tree carries a few tags
  for (const copy_count& c : batch) {
    const copy_plan* plan = c.original ? stored_plan(*c.original) : nullptr;
    if (!plan) continue;
    total.add(*plan, c.count);
    for (const copy_plan::object_step& step : plan->objects()) {
      const std::string& tag = step.source->tag();
      auto it = std::find_if(tagged.begin(), tagged.end(),
                             [&](const auto& t) { return *t.first == tag; });
      if (it == tagged.end())
        tagged.push_back({&tag, c.count});
      else
        it->second += c.count;
    }
  }
  make_room_for(total);
  for (const auto& [tag, n] : tagged) make_room(tag_list_of(*tag).entries, n);
}

// Objects and components are made in the plan's order, which is the tree's depth-first order:
// serials, handles, starts and awakes come as they would from a walk of the tree.
scene_object* world::copy_by_plan(const copy_plan& plan) {
  copy_room room;
  room.add(plan, 1);
  make_room_for(room);
  copied_objects_.clear();
  copied_components_.clear();
  make_room(copied_objects_, plan.objects().size());
  make_room(copied_components_, plan.component_count());
  for (const copy_plan::object_step& step : plan.objects()) {
    const scene_object& from = *step.source;
    scene_object* parent = step.parent == copy_plan::none ? nullptr : copied_objects_[step.parent];
    scene_object* to = make_object(from.name(), from.tag(), parent);
    to->set_local_transform(from.local_position(), from.local_rotation(), from.local_scale());
    if (!from.active_self()) to->set_active(false);
    to->components_.reserve(from.components().size());
    to->children_.reserve(from.children().size());
    for (auto& c : from.components()) {
      const component_type& type = c->type();
      component* made = to->attach_component(type.clone(*c), type);
      join_passes(*made, type);
      copied_components_.push_back(made);
    }
    copied_objects_.push_back(to);
  }
  // Signed up as register_component would, one after another: inside a build, so their awakes
  // wait for the whole tree.
  components_.insert(components_.end(), copied_components_.begin(), copied_components_.end());
  pending_starts_.insert(pending_starts_.end(), copied_components_.begin(),
                         copied_components_.end());
  pending_awakes_.insert(pending_awakes_.end(), copied_components_.begin(),
                         copied_components_.end());
  remap_references(plan);
  return copied_objects_.front();
}

// The copies hold the tree's handles: those naming a member of the tree now name its copy.
void world::remap_references(const copy_plan& plan) {
  const std::size_t objects = copied_objects_.size();
  auto remap_object = [&](raw_handle& h, std::uint32_t m) {
    if (m < objects) h = copied_objects_[m]->handle_;
  };
  using kind = copy_plan::reference_step::kind;
  for (const copy_plan::reference_step& step : plan.references()) {
    char* at = reinterpret_cast<char*>(copied_components_[step.component]) + step.offset;
    if (step.what == kind::object_list) {
      for (object_ref& r : *reinterpret_cast<std::vector<object_ref>*>(at))
        remap_object(r.raw, plan.member_of(r.raw));
      continue;
    }
    // Every ref<T> has the layout of component_ref_base, and object_ref holds just its handle.
    raw_handle& h = step.what == kind::object ? reinterpret_cast<object_ref*>(at)->raw
                                              : reinterpret_cast<component_ref_base*>(at)->raw;
    const std::uint32_t m = h == step.held ? step.member : plan.member_of(h);
    if (step.what == kind::object)
      remap_object(h, m);
    else if (m != copy_plan::none && m >= objects)
      h = copied_components_[m - objects]->handle_;
  }
}

scene_object* world::instantiate(const scene_object& original, scene_object* parent) {
  begin_build();
  scene_object* root = nullptr;
  if (const copy_plan* plan = stored_plan(original)) {
    root = copy_by_plan(*plan);
  } else {
    // A tree of the scene may change shape between copies: laid out afresh each time.
    scene_plan_.lay_out(original);
    root = copy_by_plan(scene_plan_);
  }
  if (parent) root->set_parent(parent, false);
  end_build();
  return root;
}

scene_object* world::instantiate(const scene_object& original, vec3 position, quat rotation,
                                 scene_object* parent) {
  begin_build();
  scene_object* root = instantiate(original, nullptr);
  root->set_position(position);
  root->set_rotation(rotation);
  if (parent) root->set_parent(parent, true);
  end_build();
  return root;
}

// --- destruction -----------------------------------------------------------------------

void world::mark_destroyed(scene_object& o) {
  if (o.destroyed_) return;
  o.destroyed_ = true;
  for (scene_object* ch : o.children_) mark_destroyed(*ch);
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    component* c = o.components_[i].get();
    if (c->flags_.destroyed) continue;
    c->flags_.destroyed = true;
    o.kinds_.forget(c);
    if (c->awoken_) c->on_destroy();
    handle_table::release(c->handle_);
  }
  note_owner_gone();
  call_systems(hooked_.object_destroyed, world_system::object_destroyed_hook,
               [&o](world_system& s) { s.on_object_destroyed(o); });
  unindex_tag(o, o.tag_);
  handle_table::release(o.handle_);
  --live_objects_;
  has_destroyed_ = true;
}

void world::destroy(scene_object* o) {
  if (!o || o->destroyed_) return;
  o->detach_from_parent();
  std::erase(roots_, o);
  mark_destroyed(*o);
}

void world::destroy(scene_object* o, float delay_seconds) {
  if (!o) return;
  delayed_destroys_.emplace_back(time.precise_time() + delay_seconds, o->handle());
}

void world::destroy_component(component* c) {
  if (!c || c->flags_.destroyed) return;
  c->flags_.destroyed = true;
  c->object_->kinds_.forget(c);
  component_losses_.push_back(c->object_);
  if (c->awoken_) c->on_destroy();
  handle_table::release(c->handle_);
  note_owner_gone();
  has_destroyed_ = true;
}

void world::run_delayed_destroys() {
  auto due = [&](const std::pair<double, raw_handle>& d) {
    if (d.first > time.precise_time() + time_epsilon) return false;
    destroy(static_cast<scene_object*>(handle_table::lookup(d.second)));
    return true;
  };
  std::erase_if(delayed_destroys_, due);
}

void world::release_destroyed() {
  if (!has_destroyed_) return;
  has_destroyed_ = false;
  auto gone = [](component* c) { return c->flags_.destroyed; };
  std::erase_if(components_, gone);
  std::erase_if(updaters_, gone);
  std::erase_if(late_updaters_, gone);
  std::erase_if(new_updaters_, gone);
  std::erase_if(new_late_updaters_, gone);
  std::erase_if(pending_starts_, gone);
  std::erase_if(waiting_starts_, gone);
  for (scene_object* o : component_losses_) {
    if (o->destroyed_) continue;
    std::erase_if(o->components_,
                  [](const std::unique_ptr<component>& c) { return c->flags_.destroyed; });
    o->kinds_.sweep();
  }
  component_losses_.clear();
  // Destroyed objects were unlinked from live parents; their own subtrees go together.
  std::erase_if(objects_, [](const std::unique_ptr<scene_object>& o) { return o->destroyed_; });
}

// --- lookups ---------------------------------------------------------------------------

namespace {
template <class Entries>
auto entry_at(Entries& entries, std::uint64_t serial) {
  return std::lower_bound(entries.begin(), entries.end(), serial,
                          [](const auto& e, std::uint64_t s) { return e.serial < s; });
}
}  // namespace

world::tag_list& world::tag_list_of(const std::string& tag) {
  // Most objects keep the tag they were made with: that list is at hand.
  if (tag == scene_object::untagged) {
    if (!untagged_list_) untagged_list_ = &tags_[tag];
    return *untagged_list_;
  }
  for (const recent_tag& r : recent_tags_)
    if (r.list && r.tag == tag) return *r.list;
  recent_tag& r = recent_tags_[next_recent_tag_++ % recent_tags_.size()];
  r.list = &tags_[tag];
  r.tag = tag;
  return *r.list;
}

void world::index_tag(scene_object& o) {
  tag_list& list = tag_list_of(o.tag_);
  if (list.entries.empty() || list.entries.back().serial < o.serial_) {
    list.entries.push_back({o.serial_, &o});  // the newest object: at the end
    return;
  }
  auto at = entry_at(list.entries, o.serial_);
  if (at != list.entries.end() && at->serial == o.serial_) {
    if (!at->object) --list.gone;  // back to a tag it had before
    at->object = &o;
    return;
  }
  list.entries.insert(at, {o.serial_, &o});
}

void world::unindex_tag(scene_object& o, const std::string& tag) {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return;
  tag_list& list = it->second;
  auto at = entry_at(list.entries, o.serial_);
  if (at == list.entries.end() || at->object != &o) return;
  at->object = nullptr;
  if (++list.gone * 2 > list.entries.size()) {
    std::erase_if(list.entries, [](const tag_entry& e) { return !e.object; });
    list.gone = 0;
  }
}

void world::tag_changed(scene_object& o, const std::string& old_tag) {
  if (o.destroyed_) return;
  unindex_tag(o, old_tag);
  index_tag(o);
}

std::vector<scene_object*> world::find_all_with_tag(std::string_view tag) const {
  std::vector<scene_object*> out;
  for_each_with_tag(tag, [&](scene_object& o) { out.push_back(&o); });
  return out;
}

scene_object* world::find_with_tag(std::string_view tag) const {
  auto it = tags_.find(tag);
  if (it == tags_.end()) return nullptr;
  for (const tag_entry& e : it->second.entries)
    if (e.object && e.object->active_in_hierarchy()) return e.object;
  return nullptr;
}

scene_object* world::find(std::string_view name) const {
  if (name.starts_with('/')) {
    name.remove_prefix(1);
    auto slash = name.find('/');
    std::string_view first = name.substr(0, slash);
    for (scene_object* r : roots_) {
      if (r->destroyed_ || r->name() != first) continue;
      scene_object* o = slash == std::string_view::npos ? r : r->find_child(name.substr(slash + 1));
      if (o && o->active_in_hierarchy()) return o;
    }
    return nullptr;
  }
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name() == name && o->active_in_hierarchy()) return o.get();
  return nullptr;
}

component* world::find_component(const component_type& t) const {
  for (component* c : components_)
    if (!c->flags_.destroyed && &c->type() == &t && c->object_->active_in_hierarchy()) return c;
  return nullptr;
}

void world::send_message(scene_object& o, std::string_view method, const message_arg& arg) {
  std::vector<raw_handle> receivers;
  for (auto& c : o.components_)
    if (!c->flags_.destroyed && c->type().description.find_method(method))
      receivers.push_back(c->handle_);
  for (raw_handle h : receivers) {
    auto* c = static_cast<component*>(handle_table::lookup(h));
    if (c) c->type().description.find_method(method)->call(c, arg);
  }
}

// --- scenes ----------------------------------------------------------------------------

void world::load_scene(std::string name) { pending_scene_ = std::move(name); }

void world::clear_scene() {
  std::vector<scene_object*> doomed;
  for (scene_object* r : roots_)
    if (!r->survive_) doomed.push_back(r);
  for (scene_object* r : doomed) destroy(r);
  delayed_destroys_.clear();
  release_destroyed();
}

namespace {
// Scene and template names are file names inside their folder, never paths out of it.
bool plain_content_name(const std::string& name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

void check_content_name(const char* what, const std::string& name) {
  if (!plain_content_name(name))
    throw content_error(std::string(what) + " name \"" + name.substr(0, 40) +
                        "\" is not a plain file name (letters, digits, _ - .)");
}
}  // namespace

void world::build_scene_file(const std::string& name) {
  content_loader::load(
      *this, content_dir_ / "scenes" / (name + ".json"),
      [this](const std::string& n, scene_object* parent) { return create_object(n, parent); },
      [this](const std::string& t, scene_object* parent) {
        return instantiate(template_named(t), parent);
      });
}

void world::load_scene_now(const std::string& name) {
  check_content_name("scene", name);
  clear_scene();
  scene_name_ = name;
  ++scene_loads_;
  begin_build();
  try {
    build_scene_file(name);
  } catch (...) {
    end_build();
    throw;
  }
  end_build();
  log.info("scene " + name);
}

namespace {
// The names the game can load from a folder, in order, so the first broken one is always the
// same.
std::vector<std::string> json_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json" && plain_content_name(entry.path().stem().string()))
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// The scratch world never ends its build, so nothing in it wakes: no awake hook runs, no timer
// or routine starts, and nothing reaches the store, the host or the random source. Templates
// stand outside any scene and never wake either: those the scenes use and the rest are loaded
// into this world's store of them, where the game finds them later.
void world::check_scenes_and_templates() {
  world scratch(content_dir_);
  scratch.templates_of_ = this;
  scratch.begin_build();
  for (const std::string& name : json_names(content_dir_ / "scenes")) {
    scratch.build_scene_file(name);
    scratch.clear_scene();
  }
  load_templates();
}

void world::load_templates() {
  for (const std::string& name : json_names(content_dir_ / "templates")) template_named(name);
}

scene_object& world::template_named(const std::string& name) {
  if (templates_of_) return templates_of_->template_named(name);
  auto it = templates_.find(name);
  if (it != templates_.end()) return *it->second.front();
  check_content_name("template", name);
  if (std::find(templates_loading_.begin(), templates_loading_.end(), name) !=
      templates_loading_.end()) {
    std::string chain;
    for (const std::string& t : templates_loading_) chain += t + " -> ";
    throw content_error("templates refer to each other: " + chain + name);
  }
  std::filesystem::path file = content_dir_ / "templates" / (name + ".json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw content_error("no template \"" + name + "\" (" + file.string() + ")");
  std::vector<std::unique_ptr<scene_object>> tree;
  auto make = [&tree](const std::string& n, scene_object* parent) {
    tree.push_back(std::make_unique<scene_object>(n, nullptr));
    scene_object* o = tree.back().get();
    if (parent) o->set_parent(parent, false);
    return o;
  };
  templates_loading_.push_back(name);
  std::vector<scene_object*> tops;
  try {
    tops = content_loader::load(*this, file, make);
  } catch (...) {
    templates_loading_.pop_back();
    throw;
  }
  templates_loading_.pop_back();
  if (tops.size() != 1)
    throw content_error(file.string() + ": a template holds exactly one top-level object");
  auto& stored = templates_[name] = std::move(tree);
  plans_[stored.front().get()] = std::make_unique<copy_plan>(*stored.front());
  return *stored.front();
}

// --- the frame -------------------------------------------------------------------------

void world::add_system(std::unique_ptr<world_system> s) {
  if (auto* p = dynamic_cast<physics_world*>(s.get())) physics = p;
  for (auto* list : {&hooked_.before_frame, &hooked_.after_input, &hooked_.fixed_step,
                     &hooked_.after_frame, &hooked_.object_destroyed})
    list->push_back(s.get());
  systems_.push_back(std::move(s));
}

double world::step_fraction() const {
  return std::clamp(fixed_accumulator_ / fixed_step_seconds, 0.0, 1.0);
}

void world::step(double real_dt) {
  // The store's values hold still for the frame: readers by the thousand ask the file once.
  std::optional<progress_store::held_reads> reads;
  if (store) reads.emplace(*store);
  ++frame_;
  time.advance(real_dt);
  call_systems(hooked_.before_frame, world_system::before_frame_hook,
               [this](world_system& s) { s.before_frame(*this); });
  // After the systems have polled devices and scripts, so their events count this frame.
  input.begin_frame(real_dt);
  call_systems(hooked_.after_input, world_system::after_input_hook,
               [this](world_system& s) { s.after_input(*this); });
  fixed_accumulator_ += real_dt * time.time_scale;
  while (fixed_accumulator_ + time_epsilon >= fixed_step_seconds) {
    fixed_accumulator_ -= fixed_step_seconds;
    call_systems(hooked_.fixed_step, world_system::fixed_step_hook, [this](world_system& s) {
      s.fixed_step(*this, static_cast<float>(fixed_step_seconds));
    });
  }
  run_starts();
  run_updates();
  run_timers();
  run_routines();
  run_late_updates();
  run_delayed_destroys();
  release_destroyed();
  if (!pending_scene_.empty()) {
    std::string next = std::move(pending_scene_);
    pending_scene_.clear();
    load_scene_now(next);
  }
  call_systems(hooked_.after_frame, world_system::after_frame_hook,
               [this](world_system& s) { s.after_frame(*this); });
}

void world::run_starts() {
  std::vector<component*> due;
  // Components on inactive objects (templates held by the game, hidden panels) wait until
  // something has been switched on, so they cost nothing in the frames between.
  if (activation_seen_) {
    due.swap(waiting_starts_);
    activation_seen_ = false;
  }
  due.insert(due.end(), pending_starts_.begin(), pending_starts_.end());
  pending_starts_.clear();
  for (component* c : due) {
    if (c->flags_.destroyed || c->started_) continue;
    if (!c->active_and_enabled()) {
      waiting_starts_.push_back(c);
      continue;
    }
    c->started_ = true;
    c->flags_.running = !c->resting_;
    c->start();
  }
  // Components made during these starts wait for the next frame, like any new one.
}

namespace {
// Thousands of components lie all over the heap: ask for the next ones' flags early, so the
// memory works while the current ones update.
constexpr std::ptrdiff_t prefetch_ahead = 8;

void take_in(std::vector<component*>& list, std::vector<component*>& newcomers) {
  if (newcomers.empty()) return;
  list.insert(list.end(), newcomers.begin(), newcomers.end());
  newcomers.clear();
}

// Components made during the pass join the list at the next one: it stays where it is.
template <class Hook>
void run_pass(std::vector<component*>& list, std::vector<component*>& newcomers, Hook hook) {
  take_in(list, newcomers);
  component* const* at = list.data();
  component* const* const end = at + list.size();
  auto visit = [&hook](component* c) {
    if (c->updates()) hook(*c);
  };
  // The last few have no one ahead of them to ask for.
  for (; end - at > prefetch_ahead; ++at) {
    __builtin_prefetch(at[prefetch_ahead]);
    visit(*at);
  }
  for (; at != end; ++at) visit(*at);
}
}  // namespace

void world::run_updates() {
  run_pass(updaters_, new_updaters_, [](component& c) { c.update(); });
}

void world::run_late_updates() {
  run_pass(late_updaters_, new_late_updaters_, [](component& c) { c.late_update(); });
}

void world::schedule(component& c, std::string_view method, double delay, double interval,
                     bool repeat) {
  const method_info* m = c.type().description.find_method(method);
  assert(m && "scheduled method is not in the component's describe table");
  if (!m) {
    log.error("no method " + std::string(method) + " on " + c.type().name);
    return;
  }
  timers_.push_back({c.handle_, m, time.precise_time() + delay, interval, repeat});
  next_timer_due_ = std::min(next_timer_due_, timers_.back().due);
}

void world::cancel_schedules(component& c) {
  // Marked, not erased: this may run inside the timer pass.
  for (timer& t : timers_)
    if (t.owner == c.handle_) t.owner = {};
  timers_to_sweep_ = true;
}

void world::run_timers() {
  const double now = time.precise_time() + time_epsilon;
  if (next_timer_due_ > now) {
    sweep_timers();
    return;
  }
  // Worked out again as the pass goes; those the calls add fold in as they come.
  double next = std::numeric_limits<double>::infinity();
  next_timer_due_ = next;
  // Timers added during this pass wait for the next frame.
  for (std::size_t i = 0, n = timers_.size(); i < n; ++i) {
    if (timers_[i].due <= now) run_timer(i, now);
    next = std::min(next, timers_[i].due);
  }
  next_timer_due_ = std::min(next_timer_due_, next);
  sweep_timers();
}

void world::run_timer(std::size_t i, double now) {
  for (int calls = 0; calls < max_catch_up_calls; ++calls) {
    timer& t = timers_[i];
    if (t.due > now) break;
    auto* c = static_cast<component*>(handle_table::lookup(t.owner));
    if (!c) break;
    const method_info* m = t.method;
    if (t.repeat && t.interval > 0) {
      t.due += t.interval;
    } else {
      t.owner = {};  // a delayed call runs once
      timers_to_sweep_ = true;
    }
    m->call(c, {});
  }
}

void world::sweep_timers() {
  // Most frames end no timer and destroy nothing: the list stays as it is.
  if (!timers_to_sweep_) return;
  timers_to_sweep_ = false;
  std::erase_if(timers_, [](const timer& t) { return !handle_table::lookup(t.owner); });
}

void world::arm(routine_entry& e) {
  const wait_request& w = e.r.wait();
  e.due_frame = frame_ + 1;
  e.real_time = w.what == wait_request::kind::real_seconds;
  e.due_time = (e.real_time ? time.precise_real_time() : time.precise_time()) + w.seconds;
}

void world::adopt_routine(component& owner, routine r) {
  if (r.done() || owner.flags_.destroyed) return;
  routine_entry e{owner.handle_, std::move(r)};
  arm(e);
  routines_.push_back(std::move(e));
}

void world::run_routines() {
  for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
    // Index access: a resumed routine may start others and grow the list.
    routine_entry& e = routines_[i];
    if (frame_ < e.due_frame || !handle_table::lookup(e.owner)) continue;
    const wait_request& w = e.r.wait();
    if (w.what == wait_request::kind::condition) {
      if (!w.ready()) continue;
    } else if (w.what != wait_request::kind::next_frame) {
      double now = e.real_time ? time.precise_real_time() : time.precise_time();
      if (now + time_epsilon < e.due_time) continue;
    }
    routines_[i].r.resume();
    if (!routines_[i].r.done() && handle_table::lookup(routines_[i].owner))
      arm(routines_[i]);
    else
      routines_to_sweep_ = true;
  }
  if (!routines_to_sweep_) return;
  routines_to_sweep_ = false;
  std::erase_if(routines_,
                [](routine_entry& e) { return e.r.done() || !handle_table::lookup(e.owner); });
}

}  // namespace af
