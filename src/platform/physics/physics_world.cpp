#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/scene_object.h"
#include "platform/physics/bullet_internal.h"

namespace af {

namespace {
constexpr float touch_margin = 0.01f;      // contact points this far apart still touch
constexpr float min_mass = 0.001f;         // Bullet makes a massless body static
constexpr float box_margin_share = 0.25f;  // of the thinnest half extent, for thin boxes

using pair_key = physics_world::state::pair_key;

std::uint64_t key_of(raw_handle h) { return (std::uint64_t{h.index} << 32) | h.generation; }

pair_key pair_of(raw_handle a, raw_handle b) {
  std::uint64_t ka = key_of(a), kb = key_of(b);
  return ka < kb ? pair_key{ka, kb} : pair_key{kb, ka};
}

template <class T>
T* lookup(raw_handle h) {
  return static_cast<T*>(static_cast<component*>(handle_table::lookup(h)));
}

bool live(const collider* c) { return c && c->active_and_enabled(); }

// A body with one collider has it as its whole shape; a compound names its child by index.
collider* collider_of(const btCollisionObject* o, int child) {
  if (static_cast<bullet_owner>(o->getUserIndex()) == bullet_owner::collider)
    return static_cast<collider*>(o->getUserPointer());
  const auto& members = static_cast<rigid_body*>(o->getUserPointer())->impl->members;
  if (members.size() == 1) return members.front();
  if (child < 0 || child >= static_cast<int>(members.size())) return nullptr;
  return members[child];
}

bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0;
}

float largest(vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

std::unique_ptr<btCollisionShape> convex_shape(const collider& c) {
  vec3 scale = c.object().lossy_scale();
  if (c.shape == collider::shape_kind::sphere)
    return std::make_unique<btSphereShape>(c.radius * largest(scale));
  vec3 half = glm::abs(c.size * scale) * 0.5f;
  auto box = std::make_unique<btBoxShape>(to_bt(half));
  float thinnest = std::min({half.x, half.y, half.z});
  if (box->getMargin() > thinnest * box_margin_share) box->setMargin(thinnest * box_margin_share);
  return box;
}

// A block's points run from its first row and column to the first of the next block: a border
// point belongs to the blocks on both sides of it.
void note_block_tops(collider::state& s, int columns, int rows) {
  constexpr int b = collider::state::land_block;
  s.grid_columns = columns;
  s.grid_rows = rows;
  s.block_columns = (columns - 2) / b + 1;
  const int block_rows = (rows - 2) / b + 1;
  s.block_tops.assign(static_cast<std::size_t>(s.block_columns) * block_rows,
                      -std::numeric_limits<float>::infinity());
  for (int bj = 0; bj < block_rows; ++bj)
    for (int bi = 0; bi < s.block_columns; ++bi) {
      float& top = s.block_tops[static_cast<std::size_t>(bj) * s.block_columns + bi];
      const int last_column = std::min(columns - 1, bi * b + b);
      for (int j = bj * b, last_row = std::min(rows - 1, j + b); j <= last_row; ++j) {
        const float* row = &s.heights[static_cast<std::size_t>(j) * columns];
        for (int i = bi * b; i <= last_column; ++i) top = std::max(top, row[i]);
      }
    }
}

std::unique_ptr<btCollisionShape> heightfield_shape(collider& c, collider::state& s) {
  const terrain* t = c.object().get_component<terrain>();
  if (!t) {
    c.world().log.error("heightfield collider on " + c.object().name() + " without a terrain");
    return nullptr;
  }
  // The terrain's own grid when it has one, else flat, as height_of reads it.
  const std::size_t points = static_cast<std::size_t>(t->columns) * t->rows;
  if (t->heights.size() == points)
    s.heights = t->heights;
  else
    s.heights.assign(points, 0);
  note_block_tops(s, t->columns, t->rows);
  float low = t->min_height(), high = t->max_height();
  s.height_shift = (low + high) * 0.5f;
  auto shape = std::make_unique<btHeightfieldTerrainShape>(t->columns, t->rows, s.heights.data(),
                                                           low, high, 1, false);
  vec3 scale = glm::abs(c.object().lossy_scale());
  shape->setLocalScaling(btVector3(t->cell_size * scale.x, scale.y, t->cell_size * scale.z));
  shape->buildAccelerator();
  return shape;
}

btTransform loose_transform(const collider& c) {
  const scene_object& o = c.object();
  vec3 at = o.transform_point(c.center + vec3(0, c.impl->height_shift, 0));
  return btTransform(to_bt(o.rotation()), to_bt(at));
}

// Bodies, their Bullet side and their objects lie all over the heap: each pass over the bodies
// asks for those a few places ahead early, a step at a time, so the memory works meanwhile.
void prefetch_bodies_after(const std::vector<rigid_body*>& bodies, std::size_t i) {
  constexpr std::size_t component_ahead = 12, state_ahead = 8, bullet_ahead = 4;
  const std::size_t n = bodies.size();
  if (i + component_ahead < n) __builtin_prefetch(bodies[i + component_ahead]);
  if (i + state_ahead < n) {
    const rigid_body* b = bodies[i + state_ahead];
    __builtin_prefetch(b->impl.get());
    __builtin_prefetch(&b->object());
  }
  if (i + bullet_ahead < n) __builtin_prefetch(bodies[i + bullet_ahead]->impl->body.get());
}

template <class F>
void for_each_receiver(collider& c, F&& call) {
  scene_object* own = &c.object();
  rigid_body* body = c.attached_body();
  scene_object* carrier = body ? &body->object() : nullptr;
  // Handles first: a callback may add or destroy components on these very objects.
  std::vector<raw_handle> receivers;
  for (const auto& comp : own->components()) receivers.push_back(comp->handle());
  if (carrier && carrier != own)
    for (const auto& comp : carrier->components()) receivers.push_back(comp->handle());
  for (raw_handle h : receivers)
    if (auto* comp = lookup<component>(h)) call(*comp);
}
}  // namespace

const std::string& ray_hit::tag() const { return object->tag(); }

// --- rays ----------------------------------------------------------------------------------

closest_ray::closest_ray(const btVector3& from, const btVector3& to)
    : ClosestRayResultCallback(from, to) {
  m_collisionFilterGroup = groups::ray;
  m_collisionFilterMask = groups::ray_mask;
  // Below its surface the land is solid: a ray from there starts inside it.
  m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
}

btScalar closest_ray::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) {
  child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
}

ray_walk::ray_walk(const btVector3& from, const btVector3& to, closest_ray& found)
    : from(from), to(to), span(to - from), span_length2(span.length2()), found(found) {
  from_transform.setIdentity();
  from_transform.setOrigin(from);
  to_transform.setIdentity();
  to_transform.setOrigin(to);
  btVector3 dir = (to - from).normalized();
  for (int i = 0; i < 3; ++i) {
    m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    m_signs[i] = m_rayDirectionInverse[i] < 0;
  }
  m_lambda_max = dir.dot(to - from);
}

void ray_walk::walk_in_bullets_order(btDbvtBroadphase& broadphase) {
  broadphase.rayTest(from, to, *this);
}

// The boxes Bullet's walk of its two trees would open, nearer ones first, leaving a box that
// starts beyond the closest hit so far: nothing in it comes closer. In a battle of thousands a
// ray meets the first aircraft long before the far end of the formation.
bool ray_walk::walk_tree(const btDbvtBroadphase& broadphase,
                         std::vector<std::pair<btScalar, const btDbvtNode*>>& stack) {
  walk_tree(broadphase.m_sets[0], stack);
  walk_tree(broadphase.m_sets[1], stack);
  return decided();
}

void ray_walk::walk_tree(const btDbvt& tree,
                         std::vector<std::pair<btScalar, const btDbvtNode*>>& stack) {
  btScalar entry;
  if (!tree.m_root || !meets(tree.m_root->volume, entry)) return;
  stack.clear();
  stack.push_back({entry, tree.m_root});
  while (!stack.empty()) {
    auto [start, node] = stack.back();
    stack.pop_back();
    if (!(start < reach())) continue;
    if (node->isleaf()) {
      consider(*static_cast<const btDbvtProxy*>(node->data));
      continue;
    }
    btScalar entry0, entry1;
    const bool met0 = meets(node->childs[0]->volume, entry0);
    const bool met1 = meets(node->childs[1]->volume, entry1);
    // The nearer one on top.
    if (met0 && met1 && entry0 < entry1) {
      stack.push_back({entry1, node->childs[1]});
      stack.push_back({entry0, node->childs[0]});
    } else {
      if (met0) stack.push_back({entry0, node->childs[0]});
      if (met1) stack.push_back({entry1, node->childs[1]});
    }
  }
}

// Bullet's test of a box in its trees.
inline bool ray_walk::meets(const btDbvtVolume& box, btScalar& entry) const {
  const btVector3 bounds[2] = {box.Mins(), box.Maxs()};
  entry = 1;
  return btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, entry, 0, m_lambda_max);
}

btScalar ray_walk::reach() const {
  if (!found.hasHit()) return BT_LARGE_FLOAT;
  // Well beyond any rounding between a box's entry and a hit's distance.
  const btScalar margin = m_lambda_max * btScalar(1e-4) + btScalar(1e-3);
  return found.m_closestHitFraction * m_lambda_max + margin;
}

bool ray_walk::decided() const {
  return !undecided && (!found.hasHit() || tie != found.m_closestHitFraction);
}

void ray_walk::consider(const btBroadphaseProxy& proxy) {
  auto* o = static_cast<btCollisionObject*>(proxy.m_clientObject);
  if (!found.needsCollision(o->getBroadphaseHandle())) return;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
    consider_other(*o);
    return;
  }
  const btVector3& centre = o->getWorldTransform().getOrigin();
  btScalar radius = static_cast<const btSphereShape&>(*shape).getRadius();
  btScalar fraction;
  if (sphere_fraction(centre, radius, fraction) && !(fraction > 1))
    consider_sphere(*o, centre, radius, fraction);
}

inline bool ray_walk::sphere_fraction(const btVector3& centre, btScalar radius,
                                      btScalar& fraction) const {
  // Most spheres are behind the ray or beside it: those tests first.
  btVector3 rel = from - centre;
  btScalar b = rel.dot(span);
  if (b >= 0) return false;
  btScalar c = rel.length2() - radius * radius;
  btScalar disc = b * b - span_length2 * c;
  if (disc < 0 || c <= 0) return false;
  fraction = (-b - std::sqrt(disc)) / span_length2;
  return true;
}

void ray_walk::report_sphere(const btCollisionObject& o, const btVector3& centre,
                             btScalar radius, btScalar fraction) {
  btVector3 rel = from - centre;
  btVector3 normal = (rel + span * fraction) / radius;
  btCollisionWorld::LocalRayResult r(&o, nullptr, normal, fraction);
  found.addSingleResult(r, true);
}

// The tree's test of a leaf, whose box holds the object's with room to move.
inline bool ray_walk::meets_box(const btCollisionObject& o) const {
  btScalar entry;
  return meets(static_cast<const btDbvtProxy*>(o.getBroadphaseHandle())->leaf->volume, entry);
}

bool ray_walk::process(const btBroadphaseProxy* proxy) {
  if (found.m_closestHitFraction == 0) return false;
  auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
  if (!found.needsCollision(o->getBroadphaseHandle())) return true;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const btVector3& centre = o->getWorldTransform().getOrigin();
    btScalar radius = static_cast<const btSphereShape&>(*shape).getRadius();
    btScalar fraction;
    if (sphere_fraction(centre, radius, fraction) &&
        !(fraction > 1 || fraction >= found.m_closestHitFraction))
      report_sphere(*o, centre, radius, fraction);
  } else {
    btCollisionWorld::rayTestSingle(from_transform, to_transform, o, shape,
                                    o->getWorldTransform(), found);
  }
  return true;
}

// Each target meets the tests the tree's walk gives it once it reaches it, and the reach is
// tested only where it could matter. The tree keeps the first of equally close hits; here a
// tie is noted.
bool ray_walk::walk_list(const ray_targets& targets) {
  for (const ray_targets::sphere& t : targets.spheres) {
    btScalar fraction;
    if (sphere_fraction(t.centre, t.radius, fraction) && !(fraction > 1) && meets_box(*t.object))
      consider_sphere(*t.object, t.centre, t.radius, fraction);
  }
  for (btCollisionObject* o : targets.others)
    if (meets_box(*o)) consider_other(*o);
  return decided();
}

// What the tree's walk keeps of a sphere it reaches, in any order of visits: the tree keeps the
// first of equally close hits, so a tie is noted.
void ray_walk::consider_sphere(const btCollisionObject& o, const btVector3& centre,
                               btScalar radius, btScalar fraction) {
  if (std::isnan(fraction))
    undecided = true;  // the tree would keep it, and then every later hit
  else if (fraction < found.m_closestHitFraction)
    report_sphere(o, centre, radius, fraction);
  else if (fraction == found.m_closestHitFraction)
    tie = fraction;
}

// Whether the ray stays above every block of land it passes over, with room to spare for the
// tolerance of Bullet's triangle test: then Bullet's walk of the grid would find nothing.
bool ray_walk::passes_above_land(const btCollisionObject& o) const {
  if (static_cast<bullet_owner>(o.getUserIndex()) != bullet_owner::collider ||
      o.getCollisionShape()->getShapeType() != TERRAIN_SHAPE_PROXYTYPE)
    return false;
  const btTransform& t = o.getWorldTransform();
  if (!(t.getBasis() == btMatrix3x3::getIdentity())) return false;
  const collider::state& s = *static_cast<const collider*>(o.getUserPointer())->impl;
  const btVector3& scale = o.getCollisionShape()->getLocalScaling();
  const btVector3 a = from - t.getOrigin(), b = to - t.getOrigin();
  // Grid points around the ray's shadow, a cell wider on each side.
  auto points = [](btScalar p, btScalar q, btScalar cell, int count, int& first, int& last) {
    const btScalar half = btScalar(count - 1) / 2;
    const btScalar low = std::min(p, q) / cell + half - 1, high = std::max(p, q) / cell + half + 1;
    if (!(low <= high) || high < 0 || low > count - 1) return false;
    first = static_cast<int>(std::max(low, btScalar(0)));
    last = static_cast<int>(std::min(std::ceil(high), btScalar(count - 1)));
    return true;
  };
  int i0, i1, j0, j1;
  if (!points(a.x(), b.x(), scale.x(), s.grid_columns, i0, i1) ||
      !points(a.z(), b.z(), scale.z(), s.grid_rows, j0, j1))
    return std::isfinite(a.x()) && std::isfinite(b.x()) && std::isfinite(a.z()) &&
           std::isfinite(b.z());  // beside the grid altogether
  constexpr int block = collider::state::land_block;
  float top = -std::numeric_limits<float>::infinity();
  for (int bj = j0 / block; bj <= std::min(j1 / block, (s.grid_rows - 2) / block); ++bj)
    for (int bi = i0 / block; bi <= std::min(i1 / block, s.block_columns - 1); ++bi)
      top = std::max(top, s.block_tops[static_cast<std::size_t>(bj) * s.block_columns + bi]);
  const btScalar surface = (top - s.height_shift) * scale.y();
  const btScalar room = btScalar(0.5) + btScalar(0.01) * std::abs(surface);
  return std::min(a.y(), b.y()) > surface + room;
}

void ray_walk::consider_other(btCollisionObject& o) {
  if (passes_above_land(o)) return;
  // Bullet's test of one shape keeps only hits closer than the callback's: a tie needs this
  // one's own closest.
  closest_ray own(from, to);
  btCollisionWorld::rayTestSingle(from_transform, to_transform, &o, o.getCollisionShape(),
                                  o.getWorldTransform(), own);
  if (!own.hasHit()) return;
  if (own.m_closestHitFraction == found.m_closestHitFraction && found.hasHit()) {
    tie = own.m_closestHitFraction;
  } else if (own.m_closestHitFraction < found.m_closestHitFraction) {
    found.m_closestHitFraction = own.m_closestHitFraction;
    found.m_collisionObject = own.m_collisionObject;
    found.m_hitNormalWorld = own.m_hitNormalWorld;
    found.m_hitPointWorld = own.m_hitPointWorld;
    found.child = own.child;
  }
}

// --- the Bullet world --------------------------------------------------------------------

void dynamics_world::calculateSimulationIslands() {
  solving_ = anything_to_solve();
  if (solving_) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void dynamics_world::solveConstraints(btContactSolverInfo& info) {
  if (solving_) btDiscreteDynamicsWorld::solveConstraints(info);
}

bool dynamics_world::anything_to_solve() const {
  if (getNumConstraints() > 0) return true;
  for (int i = 0, n = m_dispatcher1->getNumManifolds(); i < n; ++i)
    if (m_dispatcher1->getManifoldByIndexInternal(i)->getNumContacts() > 0) return true;
  for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i) {
    const btRigidBody& b = *m_nonStaticRigidBodies[i];
    if (!b.getTotalForce().isZero() || !b.getTotalTorque().isZero() ||
        !b.getAngularVelocity().isZero())
      return true;
  }
  return false;
}

bool dynamics_world::keeps_rotation(const btRigidBody& b) {
  return b.getAngularFactor().isZero() && b.getAngularVelocity().isZero() &&
         b.getInvInertiaDiagLocal().isZero();
}

// Bullet's integration, which for a body that keeps its rotation also works its inertia out
// anew: zero, from zero, whatever the rotation. The step before the body's and the motion the
// step forecasts are read by nothing (no motion states, nothing sweeps).
void dynamics_world::integrateTransforms(btScalar dt) {
  turn_step_ = dt;
  for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i) {
    btRigidBody& b = *m_nonStaticRigidBodies[i];
    b.setHitFraction(1);
    if (!b.isActive() || b.isStaticOrKinematicObject()) continue;
    if (keeps_rotation(b)) {
      settle_turn(b);
      btTransform& t = b.getWorldTransform();
      t.setOrigin(t.getOrigin() + b.getLinearVelocity() * dt);
      b.setUserIndex2(turn_due);
      turned_shapes_due_ += b.getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE;
    } else {
      btTransform t;
      b.predictIntegratedTransform(dt, t);
      b.proceedToTransform(t);
    }
  }
}

void dynamics_world::settle_turn(btCollisionObject& o) {
  if (o.getUserIndex2() != turn_due) return;
  o.setUserIndex2(0);
  // The rotation part of the step's own prediction, from the rotation the step began with.
  btTransform turned;
  static_cast<btRigidBody&>(o).predictIntegratedTransform(turn_step_, turned);
  o.getWorldTransform().setBasis(turned.getBasis());
}

void dynamics_world::drop_turn(btCollisionObject& o) { o.setUserIndex2(0); }

void dynamics_world::settle_turned_shapes() {
  if (turned_shapes_due_ == 0) return;
  turned_shapes_due_ = 0;
  for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i)
    if (m_nonStaticRigidBodies[i]->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
      settle_turn(*m_nonStaticRigidBodies[i]);
}

void dynamics_world::updateAabbs() {
  for (int i = 0, n = m_collisionObjects.size(); i < n; ++i) {
    btCollisionObject& o = *m_collisionObjects[i];
    if (m_forceUpdateAllAabbs || o.isActive()) update_aabb(o);
  }
}

namespace {
template <class T>
void list_append(T* item, T*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

template <class T>
void list_remove(T* item, T*& list) {
  if (item->links[0])
    item->links[0]->links[1] = item->links[1];
  else
    list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}
}  // namespace

void shape_box(const btCollisionObject& o, btVector3& low, btVector3& high) {
  const btCollisionShape& shape = *o.getCollisionShape();
  if (shape.getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
    shape.getAabb(o.getWorldTransform(), low, high);
    return;
  }
  const btVector3& centre = o.getWorldTransform().getOrigin();
  const btScalar radius = static_cast<const btSphereShape&>(shape).getRadius();
  low = btVector3(centre.x() - radius, centre.y() - radius, centre.z() - radius);
  high = btVector3(centre.x() + radius, centre.y() + radius, centre.z() + radius);
}

// Bullet's update of one box, with its broadphase's commonest case done here: a body that
// moves within the stretched box its tree leaf already has. The leaf stays, the body is only
// filed again as moved in this stage. Every other case is Bullet's own.
void dynamics_world::update_aabb(btCollisionObject& o) {
  btVector3 low, high;
  shape_box(o, low, high);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
  low -= threshold;
  high += threshold;
  if (!o.isStaticObject() && !((high - low).length2() < btScalar(1e12))) {
    updateSingleAabb(&o);  // Bullet takes it out of the simulation
    return;
  }
  auto& tree = static_cast<btDbvtBroadphase&>(*m_broadphasePairCache);
  auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
  const btDbvtVolume box = btDbvtVolume::FromMM(low, high);
  if (proxy->stage == btDbvtBroadphase::STAGECOUNT || !Intersect(proxy->leaf->volume, box) ||
      !proxy->leaf->volume.Contain(box)) {
    tree.setAabb(proxy, low, high, m_dispatcher1);
    return;
  }
  ++tree.m_updates_call;
  list_remove(proxy, tree.m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = low;
  proxy->m_aabbMax = high;
  proxy->stage = tree.m_stageCurrent;
  list_append(proxy, tree.m_stageRoots[tree.m_stageCurrent]);
}

namespace {
constexpr btScalar broadphase_prediction = 1;
// Up to this many bodies and colliders a ray visits their list: the tree's boxes around a
// formation of aircraft all meet a ray that flies through it, and its walk costs more.
constexpr std::size_t list_walk_limit = 64;
}  // namespace

physics_world::state::state(physics_world& o) : owner(o) {
  // Bodies carry their own gravity; resting colliders get their bounds updated when moved.
  bullet.setGravity(btVector3(0, 0, 0));
  bullet.setForceUpdateAllAabbs(false);
  // Aircraft move every step: stretch their broadphase boxes ahead of them, so the tree is
  // rebuilt around a body every few steps instead of every step.
  broadphase.setVelocityPrediction(broadphase_prediction);
  // Nothing sweeps, so a body's bounds need not cover where it is heading.
  bullet.getDispatchInfo().m_useContinuous = false;
}

physics_world::state::~state() = default;

void physics_world::state::queue(collider& c) {
  if (c.impl->physics != this || c.impl->queued) return;
  c.impl->queued = true;
  queued_colliders.push_back(c.handle());
}

void physics_world::state::queue(rigid_body& b) {
  if (b.impl->physics != this || b.impl->queued) return;
  b.impl->queued = true;
  queued_bodies.push_back(b.handle());
}

void physics_world::state::queue_subtree_colliders(rigid_body& b) {
  b.object().visit_components_in_children<collider>(true, [&](collider* c) { queue(*c); });
}

void physics_world::state::flush() {
  while (!queued_colliders.empty() || !queued_bodies.empty()) {
    std::vector<raw_handle> colliders;
    colliders.swap(queued_colliders);
    for (raw_handle h : colliders)
      if (auto* c = lookup<collider>(h)) {
        c->impl->queued = false;
        place(*c);
      }
    std::vector<raw_handle> bodies_now;
    bodies_now.swap(queued_bodies);
    for (raw_handle h : bodies_now)
      if (auto* b = lookup<rigid_body>(h)) {
        b->impl->queued = false;
        rebuild(*b);
      }
  }
}

void physics_world::state::place(collider& c) {
  collider::state& s = *c.impl;
  if (!c.active_and_enabled()) {
    take_out(c);
    return;
  }
  bool solid_part = !c.is_trigger && c.shape != collider::shape_kind::heightfield;
  rigid_body* body = solid_part ? c.attached_body() : nullptr;
  if (s.member_of && s.member_of != body) {
    queue(*s.member_of);
    set_member(s, nullptr);
  }
  if (body) {
    remove_loose(c);
    queue(*body);
  } else if (!s.object || !s.object->getBroadphaseHandle()) {
    add_loose(c);
  }
}

void physics_world::state::take_out(collider& c) {
  remove_loose(c);
  if (rigid_body* b = c.impl->member_of) rebuild(*b);
  set_member(*c.impl, nullptr);
}

void physics_world::state::add_loose(collider& c) {
  collider::state& s = *c.impl;
  const bool was_joinable = joins_bodies(s);
  s.shape =
      c.shape == collider::shape_kind::heightfield ? heightfield_shape(c, s) : convex_shape(c);
  if (!s.shape) return;
  if (c.shape != collider::shape_kind::heightfield) s.height_shift = 0;
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.shape.get());
  o.setUserIndex(static_cast<int>(bullet_owner::collider));
  o.setUserPointer(&c);
  o.setWorldTransform(loose_transform(c));
  s.synced_position = c.object().position();
  s.synced_rotation = c.object().rotation();
  if (c.is_trigger) {
    o.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                        btCollisionObject::CF_KINEMATIC_OBJECT);
    o.setActivationState(DISABLE_DEACTIVATION);
    bullet.addCollisionObject(&o, groups::trigger, groups::trigger_mask);
  } else {
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o.setActivationState(ISLAND_SLEEPING);
    bullet.addCollisionObject(&o, groups::fixed, groups::fixed_mask);
  }
  targets.stale = true;
  s.slot = loose.size();
  loose.push_back(&c);
  joinable -= was_joinable;
  joinable += joins_bodies(s);
}

void physics_world::state::remove_loose(collider& c) {
  collider::state& s = *c.impl;
  if (!s.object || !s.object->getBroadphaseHandle()) return;
  joinable -= joins_bodies(s);
  bullet.removeCollisionObject(s.object.get());
  joinable += joins_bodies(s);
  targets.stale = true;
  loose[s.slot] = loose.back();
  loose[s.slot]->impl->slot = s.slot;
  loose.pop_back();
}

void physics_world::state::set_member(collider::state& s, rigid_body* b) {
  joinable -= joins_bodies(s);
  s.member_of = b;
  joinable += joins_bodies(s);
}

// Solid colliders alone stand in the world as fixed ones; a heightfield is fixed too, but never
// part of a body.
bool physics_world::state::joins_bodies(const collider::state& s) const {
  if (s.member_of) return true;
  const btBroadphaseProxy* proxy = s.object ? s.object->getBroadphaseHandle() : nullptr;
  return proxy && proxy->m_collisionFilterGroup == groups::fixed &&
         s.shape->getShapeType() != TERRAIN_SHAPE_PROXYTYPE;
}

void physics_world::state::rebuild(rigid_body& b) {
  rigid_body::state& s = *b.impl;
  if (s.physics != this) return;
  remove_body(b);
  for (collider* c : s.members)
    if (c->impl->member_of == &b) set_member(*c->impl, nullptr);
  s.members.clear();
  if (!b.active_and_enabled()) return;
  b.object().visit_components_in_children<collider>(false, [&](collider* c) {
    if (c->impl->physics == this && c->enabled() && !c->is_trigger &&
        c->shape != collider::shape_kind::heightfield && c->attached_body() == &b) {
      remove_loose(*c);
      set_member(*c->impl, &b);
      s.members.push_back(c);
    }
  });
  add_body(b);
}

void physics_world::state::add_body(rigid_body& b) {
  rigid_body::state& s = *b.impl;
  scene_object& o = b.object();
  vec3 position = o.position();
  quat rotation = o.rotation();
  s.body.reset();
  s.compound.reset();
  s.shapes.clear();
  if (s.members.empty()) {
    // Falling debris meets nothing, rays included: integrating it here spares Bullet a body
    // in its broadphase, solver and integration, with the same steps Bullet would take.
    s.drifting = true;
    s.slot = drifting.size();
    drifting.push_back(&b);
    return;
  }
  btCollisionShape* shape = nullptr;
  const bool single = s.members.size() == 1 && &s.members.front()->object() == &o &&
                      s.members.front()->center == vec3(0);
  if (single) {
    s.shapes.push_back(convex_shape(*s.members.front()));
    shape = s.shapes.back().get();
  } else {
    s.compound = std::make_unique<btCompoundShape>();
    quat to_local = glm::inverse(rotation);
    for (collider* c : s.members) {
      const scene_object& co = c->object();
      vec3 offset = to_local * (co.transform_point(c->center) - position);
      s.shapes.push_back(convex_shape(*c));
      s.compound->addChildShape(btTransform(to_bt(to_local * co.rotation()), to_bt(offset)),
                                s.shapes.back().get());
    }
    shape = s.compound.get();
  }
  float mass = std::max(b.mass, min_mass);
  btVector3 inertia(0, 0, 0);
  if (!b.freeze_rotation) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_startWorldTransform = btTransform(to_bt(rotation), to_bt(position));
  s.body = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *s.body;
  rb.setUserIndex(static_cast<int>(bullet_owner::body));
  rb.setUserPointer(&b);
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setActivationState(DISABLE_DEACTIVATION);
  if (b.freeze_rotation) {
    rb.setAngularFactor(0);
    rb.setFlags(rb.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  }
  rb.setLinearVelocity(to_bt(s.velocity));
  bullet.addRigidBody(&rb, groups::body, groups::body_mask);
  targets.stale = true;
  s.synced_position = position;
  s.synced_rotation = rotation;
  s.slot = bodies.size();
  bodies.push_back(&b);
}

void physics_world::state::remove_body(rigid_body& b) {
  rigid_body::state& s = *b.impl;
  if (s.drifting) {
    drifting[s.slot] = drifting.back();
    drifting[s.slot]->impl->slot = s.slot;
    drifting.pop_back();
    s.drifting = false;
    return;
  }
  if (!s.in_world()) return;
  s.velocity = from_bt(s.body->getLinearVelocity());
  bullet.removeRigidBody(s.body.get());
  targets.stale = true;
  bodies[s.slot] = bodies.back();
  bodies[s.slot]->impl->slot = s.slot;
  bodies.pop_back();
}

namespace {
// Bullet's own test of a ray's groups against an object's.
bool seen_by_rays(const btBroadphaseProxy& p) {
  return (p.m_collisionFilterGroup & groups::ray_mask) != 0 &&
         (groups::ray & p.m_collisionFilterMask) != 0;
}
}  // namespace

void physics_world::state::refresh_targets() {
  if (!targets.stale) return;
  targets.stale = false;
  targets.spheres.clear();
  targets.others.clear();
  auto add = [this](btCollisionObject& o) {
    if (!seen_by_rays(*o.getBroadphaseHandle())) return;
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
      targets.spheres.push_back({o.getWorldTransform().getOrigin(),
                                     static_cast<const btSphereShape&>(*shape).getRadius(), &o});
    else
      targets.others.push_back(&o);
  };
  for (rigid_body* b : bodies) add(*b->impl->body);
  for (collider* c : loose) add(*c->impl->object);
}

// --- a step --------------------------------------------------------------------------------

void physics_world::state::push_code_moves() {
  const btVector3 no_gravity(0, 0, 0);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    prefetch_bodies_after(bodies, i);
    rigid_body* b = bodies[i];
    rigid_body::state& s = *b->impl;
    btRigidBody& rb = *s.body;
    const scene_object& o = b->object();
    vec3 position = o.position();
    quat rotation = o.rotation();
    const bool moved = position != s.synced_position;
    const bool turned = rotation != s.synced_rotation;
    // Code's rotation replaces the one the last step gave the body.
    if (turned)
      bullet.drop_turn(rb);
    else
      bullet.settle_turn(rb);
    if (moved || turned) {
      // In place: Bullet's setter would copy it whole and count a revision nothing reads.
      btTransform& t = rb.getWorldTransform();
      if (moved) t.setOrigin(to_bt(position));
      if (turned) t.setRotation(to_bt(rotation));
      s.synced_position = position;
      s.synced_rotation = rotation;
    }
    // Bullet works the body's gravity force out anew at each call: only a change needs one.
    const btVector3 gravity = b->use_gravity ? to_bt(owner.gravity) : no_gravity;
    if (!same_bits(rb.getGravity(), gravity)) rb.setGravity(gravity);
    if (s.pending_force != vec3(0)) {
      rb.applyCentralForce(to_bt(s.pending_force));
      s.pending_force = vec3(0);
    }
  }
  for (collider* c : loose) {
    collider::state& s = *c->impl;
    const scene_object& o = c->object();
    vec3 position = o.position();
    quat rotation = o.rotation();
    if (position == s.synced_position && rotation == s.synced_rotation) continue;
    s.object->setWorldTransform(loose_transform(*c));
    bullet.updateSingleAabb(s.object.get());
    s.synced_position = position;
    s.synced_rotation = rotation;
  }
}

void physics_world::state::pull_body_moves(float dt) {
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    prefetch_bodies_after(bodies, i);
    rigid_body* b = bodies[i];
    rigid_body::state& s = *b->impl;
    btRigidBody& rb = *s.body;
    scene_object& o = b->object();
    const btTransform& t = rb.getWorldTransform();
    o.set_position(from_bt(t.getOrigin()));
    // A frozen body keeps the rotation code gave it, bit for bit.
    if (!b->freeze_rotation) o.set_rotation(from_bt(t.getRotation()));
    s.synced_position = o.position();
    s.synced_rotation = o.rotation();
    if (b->drag > 0) rb.setLinearVelocity(rb.getLinearVelocity() / (1 + b->drag * dt));
    if (b->angular_drag > 0 && !b->freeze_rotation)
      rb.setAngularVelocity(rb.getAngularVelocity() / (1 + b->angular_drag * dt));
  }
}

// Bullet's order: the step's forces and gravity change the velocity, the new velocity moves the
// body, and drag applies after the step as for every body.
void physics_world::state::move_drifting_bodies(float dt) {
  for (rigid_body* b : drifting) {
    rigid_body::state& s = *b->impl;
    vec3 acceleration = s.pending_force / std::max(b->mass, min_mass);
    if (b->use_gravity) acceleration += owner.gravity;
    s.pending_force = vec3(0);
    s.velocity += acceleration * dt;
    b->object().translate(s.velocity * dt);
    if (b->drag > 0) s.velocity /= 1 + b->drag * dt;
  }
}

void physics_world::state::collect_events() {
  events.clear();
  touching.clear();
  overlaps.clear();
  for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                          btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    for (int j = 0, points = m->getNumContacts(); j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() > (trigger ? 0 : touch_margin)) continue;
      collider* a = collider_of(o0, p.m_index0);
      collider* b = collider_of(o1, p.m_index1);
      if (!a || !b || a == b) continue;
      // A trigger riding on a body does not report the body itself.
      rigid_body* body = a->attached_body();
      if (body && body == b->attached_body()) continue;
      pair_key key = pair_of(a->handle(), b->handle());
      if (trigger) {
        overlaps.push_back(key);
        if (std::binary_search(previous_overlaps.begin(), previous_overlaps.end(), key) ||
            !touching.insert(key).second)
          continue;
        events.push_back({true, a->handle(), b->handle(), vec3(0), vec3(0)});
      } else if (touching.insert(key).second) {
        vec3 point = from_bt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        events.push_back({false, a->handle(), b->handle(), point, from_bt(p.m_normalWorldOnB)});
      }
    }
  }
  std::sort(overlaps.begin(), overlaps.end());
  overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());
  previous_overlaps.swap(overlaps);
}

void physics_world::state::deliver_events(float dt) {
  std::vector<event> batch;
  batch.swap(events);
  for (const event& e : batch) {
    auto* a = lookup<collider>(e.a);
    auto* b = lookup<collider>(e.b);
    if (!live(a) || !live(b)) continue;
    if (e.trigger) {
      for_each_receiver(*a, [&](component& r) { r.on_trigger_enter(*b); });
    } else {
      contact seen_by_a{b, &b->object(), b->attached_body(), dt, e.point, e.normal};
      for_each_receiver(*a, [&](component& r) { r.on_contact_stay(seen_by_a); });
    }
    // The first side's callbacks may have removed either side.
    a = lookup<collider>(e.a);
    b = lookup<collider>(e.b);
    if (!live(a) || !live(b)) continue;
    if (e.trigger) {
      for_each_receiver(*b, [&](component& r) { r.on_trigger_enter(*a); });
    } else {
      contact seen_by_b{a, &a->object(), a->attached_body(), dt, e.point, -e.normal};
      for_each_receiver(*b, [&](component& r) { r.on_contact_stay(seen_by_b); });
    }
  }
}

// --- the system ------------------------------------------------------------------------------

physics_world::physics_world() : impl(std::make_unique<state>(*this)) {}

physics_world::~physics_world() = default;

void physics_world::fixed_step(world&, float dt) {
  impl->flush();
  impl->push_code_moves();
  impl->bullet.stepSimulation(dt, 0);
  impl->targets.stale = true;
  ++steps_;
  impl->pull_body_moves(dt);
  impl->move_drifting_bodies(dt);
  impl->collect_events();
  impl->deliver_events(dt);
}

std::optional<ray_hit> physics_world::raycast(vec3 origin, vec3 direction,
                                              float max_distance) const {
  vec3 dir = normalized(direction);
  if (dir == vec3(0) || !(max_distance > 0)) return std::nullopt;
  impl->flush();
  impl->bullet.settle_turned_shapes();
  btVector3 from = to_bt(origin);
  btVector3 to = to_bt(origin + dir * max_distance);
  closest_ray found(from, to);
  ray_walk walk(from, to, found);
  bool decided;
  if (impl->bodies.size() + impl->loose.size() <= list_walk_limit) {
    impl->refresh_targets();
    decided = walk.walk_list(impl->targets);
  } else {
    decided = walk.walk_tree(impl->broadphase, impl->ray_stack);
  }
  if (!decided) {
    found = closest_ray(from, to);  // a tie: the order of Bullet's own walk picks
    walk.walk_in_bullets_order(impl->broadphase);
  }
  if (!found.hasHit()) return std::nullopt;
  collider* c = collider_of(found.m_collisionObject, found.child);
  if (!c) return std::nullopt;
  return ray_hit{c, &c->object(), found.m_closestHitFraction * max_distance,
                 from_bt(found.m_hitPointWorld), normalized(from_bt(found.m_hitNormalWorld))};
}

}  // namespace af
