#pragma once
// The Bullet side of physics.h, shared by the physics sources only.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/physics/physics.h"

namespace af {

inline btVector3 to_bt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
inline quat from_bt(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Broadphase groups. Triggers see everything but rays; colliders without a body skip each
// other (nothing would report it).
namespace groups {
constexpr int body = 1, fixed = 2, trigger = 4, ray = 8;
constexpr int body_mask = body | fixed | trigger | ray;
constexpr int fixed_mask = body | trigger | ray;
constexpr int trigger_mask = body | fixed | trigger;
constexpr int ray_mask = body | fixed;
}  // namespace groups

// What a Bullet collision object stands for: its user index says which kind its user
// pointer is.
enum class bullet_owner : int { collider = 1, body = 2 };

// The object's box in the world, to the bit as its shape gives it. Aircraft are spheres, whose
// box is a sum on the centre: that is worked here, without the calls through the shape.
void shape_box(const btCollisionObject& o, btVector3& low, btVector3& high);

// Bullet's world less the work our bodies never need. None sweeps (continuous collision is
// off) and none has Bullet's damping (drag is ours), so the motion forecast before the solver
// and the search for predictive contacts would find nothing; and a step where nothing touches
// and no force, torque or spin acts would leave every velocity as it is, with no use for the
// islands the solver works in (the next step that solves finds them afresh). No body has a motion
// state, none is kinematic and none sleeps, so the passes over them for those find nothing.
class dynamics_world : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  // A body whose rotation code keeps (frozen, no spin) moves by its velocity alone in the step;
  // the turn the step would give it (its zero spin still takes the rotation through a
  // quaternion and back) waits, marked on the body, until something reads the rotation. Code
  // writes a new one over most of them first.
  void settle_turn(btCollisionObject& o);
  void drop_turn(btCollisionObject& o);
  // Before rays read the bodies: a sphere's rotation meets no ray, every other shape's does.
  void settle_turned_shapes();

 protected:
  void predictUnconstraintMotion(btScalar) override {}
  void createPredictiveContacts(btScalar) override {}
  void calculateSimulationIslands() override;
  void solveConstraints(btContactSolverInfo& info) override;
  void integrateTransforms(btScalar dt) override;
  void updateAabbs() override;
  void saveKinematicState(btScalar) override {}
  void updateActivationState(btScalar) override {}
  void synchronizeMotionStates() override {}

 private:
  static constexpr int turn_due = 1;  // in a body's second user index
  bool anything_to_solve() const;
  static bool keeps_rotation(const btRigidBody& b);
  void update_aabb(btCollisionObject& o);
  bool solving_ = false;  // this step's answer of anything_to_solve
  btScalar turn_step_ = 0;
  int turned_shapes_due_ = 0;  // bodies not spheres whose turn waits (or did, until dropped)
};

// Remembers the child index of the closest hit, to tell the colliders of a compound apart.
struct closest_ray : btCollisionWorld::ClosestRayResultCallback {
  closest_ray(const btVector3& from, const btVector3& to);
  int child = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override;
};

// What rays can meet in the world, as it stands between two changes of it: spheres by their
// centre, and every other shape.
struct ray_targets {
  struct sphere {
    btVector3 centre;
    btScalar radius;
    const btCollisionObject* object;
  };
  std::vector<sphere> spheres;
  std::vector<btCollisionObject*> others;
  bool stale = true;
};

// Finds the closest solid collider along a ray. Aircraft are spheres, and guns fire thousands
// of rays: those are met by the sphere equation; every other shape goes through Bullet's own
// test.
struct ray_walk : btBroadphaseRayCallback {
  using node_stack = std::vector<std::pair<btScalar, const btDbvtNode*>>;  // entry, node
  ray_walk(const btVector3& from, const btVector3& to, closest_ray& found);

  // These two reach the same hit as Bullet's own walk of its broadphase trees, by other ways;
  // they return false when two colliders tie for the closest hit, which the order of Bullet's
  // walk decides. Down the trees, nearer boxes first, on `stack`:
  bool walk_tree(const btDbvtBroadphase& broadphase, node_stack& stack);
  // Along the list of targets:
  bool walk_list(const ray_targets& targets);
  void walk_in_bullets_order(btDbvtBroadphase& broadphase);

  // Bullet's walk hands each leaf it reaches to this.
  bool process(const btBroadphaseProxy* proxy) override;

  btVector3 from, to, span;
  btScalar span_length2;
  btTransform from_transform, to_transform;
  closest_ray& found;

 private:
  void walk_tree(const btDbvt& tree, node_stack& stack);
  // Whether the ray meets a box of the trees, as Bullet tests it, and where it enters.
  bool meets(const btDbvtVolume& box, btScalar& entry) const;
  // Whether Bullet's walk would reach the object.
  bool meets_box(const btCollisionObject& o) const;
  // How far along the ray a box may start and still hold a closer hit.
  btScalar reach() const;
  bool decided() const;
  // Where along the ray it meets the sphere, if it does; a ray that starts inside does not.
  bool sphere_fraction(const btVector3& centre, btScalar radius, btScalar& fraction) const;
  void report_sphere(const btCollisionObject& o, const btVector3& centre, btScalar radius,
                     btScalar fraction);
  // What Bullet's walk keeps of what it reaches, whatever the order of visits.
  void consider(const btBroadphaseProxy& proxy);
  void consider_sphere(const btCollisionObject& o, const btVector3& centre, btScalar radius,
                       btScalar fraction);
  void consider_other(btCollisionObject& o);
  bool passes_above_land(const btCollisionObject& o) const;
  btScalar tie = -1;  // a fraction two colliders reached
  bool undecided = false;
};

// The states come from pools: a battle's start makes one for each aircraft's body and collider.
struct collider::state {
  static void* operator new(std::size_t size) { return small_list_pools().take(size); }
  static void operator delete(void* p, std::size_t size) { small_list_pools().give_back(p, size); }
  physics_world::state* physics = nullptr;  // set once registered with a world
  // Colliders with their own Bullet object: triggers, heightfields, those without a body.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  std::vector<float> heights;  // Bullet reads the grid in place
  float height_shift = 0;      // Bullet centres a heightfield between its lowest and highest point
  // A heightfield's highest grid value in each block of land_block x land_block cells (with
  // their border points), row by row: rays that pass above all the blocks below them need no
  // walk of the grid.
  static constexpr int land_block = 8;
  std::vector<float> block_tops;
  int grid_columns = 0, grid_rows = 0, block_columns = 0;
  std::size_t slot = 0;        // index in physics_world::state::loose while in the world
  vec3 synced_position{0};
  quat synced_rotation{1, 0, 0, 0};
  rigid_body* member_of = nullptr;  // part of that body's shape
  bool queued = false;
};

struct rigid_body::state {
  static void* operator new(std::size_t size) { return small_list_pools().take(size); }
  static void operator delete(void* p, std::size_t size) { small_list_pools().give_back(p, size); }
  physics_world::state* physics = nullptr;
  std::vector<std::unique_ptr<btCollisionShape>,
              pooled_allocator<std::unique_ptr<btCollisionShape>>>
      shapes;
  std::unique_ptr<btCompoundShape> compound;  // with no or several colliders
  std::unique_ptr<btRigidBody> body;
  // In the order of the shape's children.
  std::vector<collider*, pooled_allocator<collider*>> members;
  std::size_t slot = 0;  // index in physics_world::state::bodies while in the world
  vec3 velocity{0};      // while out of the world
  vec3 pending_force{0};
  vec3 synced_position{0};
  quat synced_rotation{1, 0, 0, 0};
  bool queued = false;
  bool drifting = false;  // no colliders: moved by the world itself, outside Bullet
  bool in_world() const { return body && body->isInWorld(); }
};

struct physics_world::state {
  explicit state(physics_world& owner);
  ~state();

  // Bodies and colliders waiting to be (re)placed in the Bullet world.
  void queue(collider& c);
  void queue(rigid_body& b);
  void queue_subtree_colliders(rigid_body& b);
  void flush();
  void place(collider& c);
  void rebuild(rigid_body& b);
  void take_out(collider& c);  // out of the world and out of its body, at once
  void add_loose(collider& c);
  void remove_loose(collider& c);
  void remove_body(rigid_body& b);
  void add_body(rigid_body& b);
  void set_member(collider::state& s, rigid_body* b);
  // Whether a body that comes above it would take the collider in: it stands alone as a solid,
  // or another body holds it.
  bool joins_bodies(const collider::state& s) const;

  void push_code_moves();
  void pull_body_moves(float dt);
  void move_drifting_bodies(float dt);
  void collect_events();
  void deliver_events(float dt);

  // Bullet's default pools (4096 contact manifolds and pair algorithms, made and written at
  // once) are megabytes a headless start pays for before anything touches; past a smaller pool
  // Bullet takes more from the heap as pairs appear.
  static constexpr int contact_pool_size = 32;
  static btDefaultCollisionConstructionInfo pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = contact_pool_size;
    info.m_defaultMaxCollisionAlgorithmPoolSize = contact_pool_size;
    return info;
  }

  physics_world& owner;
  btDefaultCollisionConfiguration configuration{pool_sizes()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  dynamics_world bullet{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<rigid_body*> bodies;    // in the Bullet world, in order of entry
  std::vector<rigid_body*> drifting;  // bodies without colliders, in order of entry
  std::vector<collider*> loose;       // colliders with their own Bullet object in the world
  // Colliders in the world that a new body above would take in: with none, a body need not
  // look below it (a battle's start makes a thousand bodies with only new colliders below).
  std::size_t joinable = 0;
  ray_targets targets;  // of rays
  ray_walk::node_stack ray_stack;  // the trees' boxes a ray has yet to open
  void refresh_targets();
  std::vector<raw_handle> queued_colliders;
  std::vector<raw_handle> queued_bodies;

  // Buffered during the scan after a step, delivered once the scan is over.
  struct event {
    bool trigger;
    raw_handle a, b;  // colliders
    vec3 point;
    vec3 normal;  // from b to a
  };
  std::vector<event> events;
  using pair_key = std::pair<std::uint64_t, std::uint64_t>;  // two collider handles
  struct pair_hash {
    std::size_t operator()(const pair_key& k) const {
      return k.first * 0x9e3779b97f4a7c15u ^ k.second;
    }
  };
  std::unordered_set<pair_key, pair_hash> touching;  // pairs already reported this step
  std::vector<pair_key> overlaps;                    // trigger pairs overlapping now, sorted
  std::vector<pair_key> previous_overlaps;
};

}  // namespace af
