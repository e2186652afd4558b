#pragma once
// Rigid bodies, colliders, trigger volumes, contacts and ray casts (Bullet underneath; no
// Bullet type appears here). Fixed step 0.02 s, run by the world before the frame's updates.
//
// Bullet objects are made lazily, at the next step or ray cast after a component wakes or is
// enabled, so a scale set right after creation (bosses) is picked up; they leave at once when
// the component or its object is disabled, deactivated or destroyed. Templates (objects outside
// a world) never make any. Shapes, masses and freeze_rotation are read when a body or collider
// enters the world; later changes take effect the next time it enters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace af {

class collider;
class rigid_body;

// What on_contact_stay receives: once per step per touching pair of colliders, on each side,
// after the step. It goes to every component of the object carrying this side's collider and
// of the object of its body, when that is another one.
struct contact {
  collider* other = nullptr;             // the other side's collider
  scene_object* other_object = nullptr;  // the object carrying it
  rigid_body* other_body = nullptr;      // its body, if any
  float dt = 0;                          // the step length
  vec3 point{0};
  vec3 normal{0};  // pointing from the other side to this one
};

struct ray_hit {
  collider* hit = nullptr;
  scene_object* object = nullptr;  // the object carrying the collider
  float distance = 0;
  vec3 point{0};
  vec3 normal{0};
  const std::string& tag() const;
};

// A body moves its object (and the colliders on it and below it) after each step. Position and
// rotation written by code since the last step are pushed to the body before the step. Its
// shape is made of the enabled solid colliders on its object and on descendants without a
// body of their own; a disabled body takes them out of the world with it.
class rigid_body : public typed_component<rigid_body> {
 public:
  static constexpr const char* type_name = "rigid_body";
  float mass = 1;
  // After each step: velocity *= 1 / (1 + drag * dt); the same for the spin and angular_drag.
  float drag = 0;
  float angular_drag = 0.05f;
  bool use_gravity = false;     // read every step
  bool freeze_rotation = true;  // code turns aircraft; contacts must not spin them

  static void describe(describer<rigid_body>& d);
  vec3 velocity() const;
  void set_velocity(vec3 v);
  // Acts for one step (a force, in newtons, over 0.02 s): the next step, whenever that is.
  void add_force(vec3 force);

  // Engine side.
  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  rigid_body();
  rigid_body(const rigid_body& o);  // the settings, not the motion
  ~rigid_body() override;
  struct state;
  std::unique_ptr<state> impl;
};

class collider : public typed_component<collider> {
 public:
  static constexpr const char* type_name = "collider";
  enum class shape_kind { sphere, box, heightfield };
  shape_kind shape = shape_kind::sphere;
  // The content's "shape": "sphere", "box" or "heightfield"; sets `shape` at awake when given.
  std::string shape_text;
  float radius = 0.5f;      // sphere, in the object's own units (times its largest scale)
  vec3 size{1, 1, 1};       // box, in the object's own units (times its scale)
  vec3 center{0, 0, 0};     // offset in the object's own frame
  bool is_trigger = false;  // reports overlaps, blocks nothing, invisible to rays

  static void describe(describer<collider>& d);
  // The body that moves this collider: on its object or the nearest ancestor. A heightfield
  // and a trigger are never part of a body's shape; they follow their object before each step,
  // like every collider without a body (static or moved by code).
  rigid_body* attached_body() const;

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  collider();
  collider(const collider& o);
  ~collider() override;
  struct state;
  std::unique_ptr<state> impl;
};

// A grid of heights for a heightfield collider on the same object (and for drawing). The grid
// is centred on the object: point (column i, row j) lies at the object's position +
// ((i - (columns - 1) / 2) * cell_size, heights[j * columns + i], (j - (rows - 1) / 2) *
// cell_size), times the object's scale. Between points the land is interpolated bilinearly.
class terrain : public typed_component<terrain> {
 public:
  static constexpr const char* type_name = "terrain";
  int columns = 2, rows = 2;   // grid points along x and z
  float cell_size = 10;        // world units between grid points
  std::vector<float> heights;  // rows x columns, row-major, z then x; empty: flat 0
  // Procedural hills when `heights` is empty and hills > 0: the same seed, the same land.
  int hills = 0;
  float hill_height = 50;
  int seed = 1;

  static void describe(describer<terrain>& d);
  void awake() override;  // generates the heights when asked to
  // World x, z; the object at its position and scale, no rotation. Clamped to the grid's edge.
  float height_at(float x, float z) const;
  // Of the grid values, before the object's position and scale.
  float min_height() const;
  float max_height() const;
  float height_of(int column, int row) const;  // 0 for a flat grid (no or too few heights)

 private:
  void raise_hills();
};

// Added to the world as a system before the scene's objects (components sign up when they
// wake); the world points `physics` at it.
class physics_world : public world_system {
 public:
  physics_world();
  ~physics_world() override;
  // The closest solid collider along the ray: triggers are skipped, and so is a collider the
  // ray starts inside (guns sit inside their own aircraft).
  std::optional<ray_hit> raycast(vec3 origin, vec3 direction, float max_distance) const;
  vec3 gravity{0, -9.81f, 0};
  // Steps taken since start (for tests and benchmarks).
  std::uint64_t steps() const { return steps_; }

  void fixed_step(world& w, float dt) override;
  struct state;
  std::unique_ptr<state> impl;

 private:
  std::uint64_t steps_ = 0;
};

}  // namespace af
