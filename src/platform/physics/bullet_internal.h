#pragma once
// The Bullet side of physics.h, shared by the physics sources only.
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

// Bullet's world less the work our bodies never need. None sweeps (continuous collision is
// off) and none has Bullet's damping (drag is ours), so the motion forecast before the solver
// and the search for predictive contacts would find nothing; and a step where nothing touches
// and no force, torque or spin acts would leave every velocity as it is.
class dynamics_world : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar) override {}
  void createPredictiveContacts(btScalar) override {}
  void solveConstraints(btContactSolverInfo& info) override;

 private:
  bool anything_to_solve() const;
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
