#pragma once
// The running game: every scene object, the services, and the frame loop.
//
// One frame, in this order:
//   1. systems' before_frame (device polling, input scripts, host reports), then the input
//      service takes in what they fed, then systems' after_input (UI clicks)
//   2. fixed physics steps of 0.02 s of game time, each followed by its buffered callbacks
//   3. start of components created since the last frame (active and enabled ones)
//   4. update of every started, enabled component on an active object
//   5. timed repeats and delayed calls that are due (also for disabled components)
//   6. routine resumes that are due
//   7. late_update
//   8. end-of-frame release of destroyed objects, then a requested scene load
//   9. systems' after_frame (drawing)
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_service.h"
#include "platform/core/component.h"
#include "platform/core/copy_plan.h"
#include "platform/core/log_service.h"
#include "platform/core/random_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_table.h"
#include "platform/core/time_service.h"
#include "platform/input/input_service.h"

namespace af {

class world;
class android_host;
class url_opener;
class progress_store;
class physics_world;

// An engine service that takes part in the frame (input, physics, drawing, sound).
class world_system {
 public:
  // The world's calls into a system. One the system leaves as it is marks itself so, and the
  // world calls it no more: most systems take part in one or two of them.
  enum hook : std::uint8_t {
    before_frame_hook = 1,
    after_input_hook = 2,
    fixed_step_hook = 4,
    after_frame_hook = 8,
    object_destroyed_hook = 16
  };
  virtual ~world_system() = default;
  virtual void before_frame(world&) { left_ |= before_frame_hook; }
  // Once the input service holds this frame's input (UI clicks are decided here).
  virtual void after_input(world&) { left_ |= after_input_hook; }
  virtual void fixed_step(world&, float) { left_ |= fixed_step_hook; }
  virtual void after_frame(world&) { left_ |= after_frame_hook; }
  virtual void on_object_destroyed(scene_object&) { left_ |= object_destroyed_hook; }
  bool leaves(hook h) const { return (left_ & h) != 0; }

 private:
  std::uint8_t left_ = 0;
};

class world {
 public:
  static constexpr double fixed_step_seconds = 0.02;

  explicit world(std::filesystem::path content_dir = AIRFIGHT_CONTENT_DIR);
  ~world();
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  time_service time;
  random_source random;
  log_service log;
  audio_service audio;
  input_service input;
  progress_store* store = nullptr;   // owned by the application
  physics_world* physics = nullptr;  // set when the physics system is added
  android_host* host = nullptr;      // owned by the application; see attach_android_host
  url_opener* urls = nullptr;        // owned by the application; none: links are only logged
  text_table texts;  // Chinese and no English texts until the application loads them
  // Whether anything draws the scene. Headless runs clear it: work done only for the picture
  // (arrows, marker placement, propeller spin, trail points) then rests; the fight is the same.
  bool drawn = true;

  // Objects.
  scene_object* create_object(std::string name, scene_object* parent = nullptr);
  // Copies a template tree (with its components, remapping references inside it) into the
  // scene. The copy is active only if the template is.
  scene_object* instantiate(const scene_object& original, vec3 position, quat rotation,
                            scene_object* parent = nullptr);
  scene_object* instantiate(const scene_object& original, scene_object* parent = nullptr);
  // Makes room for that many copies of each stored template, for a spawner about to make them
  // one after another: the world's lists then grow once instead of all along the way.
  struct copy_count {
    const scene_object* original;
    std::size_t count;
  };
  void expect_copies(const std::vector<copy_count>& batch);
  // At once for calls and references; memory goes at the end of the frame.
  void destroy(scene_object* o);
  void destroy(scene_object* o, float delay_seconds);
  void destroy_component(component* c);

  // Active objects only, like the game expects.
  scene_object* find(std::string_view name_or_path) const;
  scene_object* find_with_tag(std::string_view tag) const;
  // Active objects with the tag, in creation order.
  std::vector<scene_object*> find_all_with_tag(std::string_view tag) const;
  // The same objects visited in place, without the copy; the visit must not create, destroy
  // or re-tag objects.
  template <class F>
  void for_each_with_tag(std::string_view tag, F&& visit) const {
    auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    for (const tag_entry& e : it->second.entries)
      if (e.object && e.object->active_in_hierarchy()) visit(*e.object);
  }
  template <class T>
  T* find_component() const {
    return static_cast<T*>(find_component(component_type_of<T>()));
  }
  component* find_component(const component_type& t) const;
  std::size_t object_count() const { return live_objects_; }
  std::size_t component_count() const { return components_.size(); }
  const std::vector<scene_object*>& roots() const { return roots_; }

  // Calls the named method on every component of the object that has it; none is fine.
  void send_message(scene_object& o, std::string_view method, const message_arg& arg = {});

  // Scenes and templates from content/.
  void load_scene(std::string name);  // takes effect at the end of this frame
  void load_scene_now(const std::string& name);
  const std::string& scene_name() const { return scene_name_; }
  // Counts scene loads, so a reload of the same scene is seen as new.
  std::uint64_t scene_loads() const { return scene_loads_; }
  const std::string& pending_scene() const { return pending_scene_; }
  // Stored template by name, loaded on first use; throws content_error when broken.
  scene_object& template_named(const std::string& name);
  // Loads every template of the content folder (kept, as a first use would keep it) and builds
  // every scene as a load would, in a scratch world where none of it wakes, then drops them: a
  // content_error shows before the game reaches the file, not in the middle of a run.
  void check_scenes_and_templates();
  // Every template of the content folder, kept as a first use would keep it.
  void load_templates();
  const std::filesystem::path& content_dir() const { return content_dir_; }

  // The frame.
  void step(double real_dt);
  std::uint64_t frame_count() const { return frame_; }
  // How far game time has gone past the last physics step, in steps (0..1): drawing
  // interpolates bodies by it.
  double step_fraction() const;
  void add_system(std::unique_ptr<world_system> s);
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Scheduling, used by component.
  void schedule(component& c, std::string_view method, double delay, double interval, bool repeat);
  void cancel_schedules(component& c);
  void adopt_routine(component& owner, routine r);
  std::size_t routine_count() const { return routines_.size(); }
  std::size_t timer_count() const { return timers_.size(); }

  // Engine internals for scene_object and the content loader.
  void register_component(component& c, const component_type& type);
  // Into the frame's update passes, through the lists that join them before the next pass.
  void join_passes(component& c, const component_type& type);
  // Something was switched on: waiting components may start now.
  void note_activation() { activation_seen_ = true; }
  void begin_build() { ++building_; }
  void end_build();
  void tag_changed(scene_object& o, const std::string& old_tag);

 private:
  struct timer {
    raw_handle owner;
    const method_info* method;
    double due;
    double interval;
    bool repeat;
  };
  struct routine_entry {
    raw_handle owner;
    routine r;
    double due_time = 0;
    std::uint64_t due_frame = 0;
    bool real_time = false;
  };
  struct string_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void run_starts();
  void run_updates();
  void run_timers();
  void run_routines();
  void run_late_updates();
  void release_destroyed();
  void run_delayed_destroys();
  void arm(routine_entry& e);
  void mark_destroyed(scene_object& o);
  component* find_component(const component_type& t, const scene_object& o) const;
  void index_tag(scene_object& o);
  void unindex_tag(scene_object& o, const std::string& tag);
  void clear_scene();
  scene_object* make_object(std::string_view name, std::string_view tag, scene_object* parent);
  const copy_plan* stored_plan(const scene_object& original) const;
  // What copies add to the world's lists.
  struct copy_room {
    std::size_t objects = 0, components = 0, updaters = 0, late_updaters = 0;
    void add(const copy_plan& plan, std::size_t copies);
  };
  void make_room_for(const copy_room& room);
  scene_object* copy_by_plan(const copy_plan& plan);
  void remap_references(const copy_plan& plan);
  void build_scene_file(const std::string& name);

  friend class scene_object;
  std::filesystem::path content_dir_;
  std::vector<std::unique_ptr<scene_object>> objects_;
  std::vector<scene_object*> roots_;
  std::size_t live_objects_ = 0;
  std::uint64_t next_serial_ = 1;
  // Each tag's objects in creation order. A destroyed or re-tagged object leaves an empty
  // entry behind, swept out once they are half the list: removal stays cheap when thousands
  // of objects share a tag.
  struct tag_entry {
    std::uint64_t serial;
    scene_object* object;  // null once gone
  };
  struct tag_list {
    std::vector<tag_entry> entries;
    std::size_t gone = 0;
  };
  std::unordered_map<std::string, tag_list, string_hash, std::equal_to<>> tags_;
  // The lists asked for last: a copy of a tree goes back and forth between a few tags. The
  // map's entries stay where they are.
  struct recent_tag {
    std::string tag;
    tag_list* list = nullptr;
  };
  std::array<recent_tag, 4> recent_tags_;
  tag_list* untagged_list_ = nullptr;
  std::size_t next_recent_tag_ = 0;
  tag_list& tag_list_of(const std::string& tag);
  std::vector<component*> components_;
  std::vector<component*> updaters_;  // only the types that have an update
  std::vector<component*> late_updaters_;
  // Made since their list's last pass, joining it before the next: a pass walks its list in
  // place, and a new component's first update comes after its start anyway.
  std::vector<component*> new_updaters_;
  std::vector<component*> new_late_updaters_;
  std::vector<component*> pending_starts_;
  std::vector<component*> waiting_starts_;  // not yet active and enabled
  bool activation_seen_ = false;
  std::vector<timer> timers_;
  // No timer in the list is due before this: frames until then need no walk of it.
  double next_timer_due_ = std::numeric_limits<double>::infinity();
  void run_timer(std::size_t i, double now);  // its calls due by now
  void sweep_timers();
  std::vector<routine_entry> routines_;
  // Whether a timer or routine may have ended, or its owner gone, since its list was swept.
  bool timers_to_sweep_ = false;
  bool routines_to_sweep_ = false;
  void note_owner_gone() { timers_to_sweep_ = routines_to_sweep_ = true; }
  std::vector<std::pair<double, raw_handle>> delayed_destroys_;
  bool has_destroyed_ = false;
  // Live objects that lost a component since the last release: the only ones to tidy.
  std::vector<scene_object*> component_losses_;
  std::vector<std::unique_ptr<world_system>> systems_;
  // Per call into the systems, those that take part in it, in the order they were added.
  struct hooked_systems {
    std::vector<world_system*> before_frame, after_input, fixed_step, after_frame,
        object_destroyed;
  } hooked_;
  double fixed_accumulator_ = 0;
  std::uint64_t frame_ = 0;
  std::string scene_name_;
  std::uint64_t scene_loads_ = 0;
  std::string pending_scene_;
  // Stored templates live outside the scene: each tree's objects, its root first.
  std::map<std::string, std::vector<std::unique_ptr<scene_object>>, std::less<>> templates_;
  // Each stored template's plan, by its root.
  std::unordered_map<const scene_object*, std::unique_ptr<copy_plan>> plans_;
  std::vector<std::string> templates_loading_;  // the chain of templates referring onwards
  world* templates_of_ = nullptr;               // a scratch world's templates are its owner's
  // While a tree is being built, awake waits until all of it and its references are in place.
  int building_ = 0;
  std::vector<component*> pending_awakes_;
  // The plan of the scene tree being copied (no copy starts inside another).
  copy_plan scene_plan_;
  // What the copy being made has made so far, in the plan's order.
  std::vector<scene_object*> copied_objects_;
  std::vector<component*> copied_components_;
};

}  // namespace af
