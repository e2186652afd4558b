// Physics costs of a battle: N aircraft-like bodies (a sphere each, velocity set every step,
// circling over hilly land) stepped through the engine, the same bodies in a bare Bullet world
// for the engine's overhead, Bullet's collision detection alone on them for the floor, and 1000
// gun rays among 1000 aircraft.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace af {
namespace {

constexpr float dt = world::fixed_step_seconds;
constexpr float speed = 30;        // cruise speed of a fighter
constexpr float turn_rate = 0.3f;  // radians per second: circles of 100 units
constexpr float hull_radius = 2;
constexpr float land_half = 450;   // aircraft start within the battle area
constexpr float ray_length = 500;  // the gun's reach

// The battle's land: 1000 x 1000 around the origin with hills.
terrain& add_land(world& w) {
  scene_object stored("ground", nullptr);
  auto* t = stored.add_component<terrain>();
  t->columns = t->rows = 101;
  t->cell_size = 10;
  t->hills = 14;
  t->hill_height = 55;
  t->seed = 7;
  stored.add_component<collider>()->shape = collider::shape_kind::heightfield;
  return *w.instantiate(stored)->get_component<terrain>();
}

struct flight {
  vec3 start;
  float heading;
};

// Spread over the land, from skimming the hills up to 80 units above them.
std::vector<flight> flights(world& w, const terrain& land, int n) {
  std::vector<flight> out;
  for (int i = 0; i < n; ++i) {
    float x = w.random.range(-land_half, land_half), z = w.random.range(-land_half, land_half);
    float y = land.height_at(x, z) + w.random.range(hull_radius, 80.0f);
    out.push_back({{x, y, z}, w.random.range(0.0f, 6.28f)});
  }
  return out;
}

vec3 velocity_at(const flight& f, std::uint64_t step) {
  float h = f.heading + turn_rate * dt * static_cast<float>(step);
  return {speed * std::sin(h), 0, speed * std::cos(h)};
}

struct engine_battle {
  explicit engine_battle(int n) {
    w.add_system(std::make_unique<physics_world>());
    terrain& land = add_land(w);
    plan = flights(w, land, n);
    for (const flight& f : plan) {
      scene_object* o = w.create_object("aircraft");
      o->set_tag("Player");
      o->set_position(f.start);
      o->add_component<rigid_body>();
      o->add_component<collider>()->radius = hull_radius;
      bodies.push_back(o->get_component<rigid_body>());
    }
  }
  void step() {
    for (std::size_t i = 0; i < bodies.size(); ++i)
      bodies[i]->set_velocity(velocity_at(plan[i], steps));
    w.step(dt);
    ++steps;
  }
  world w;
  std::vector<flight> plan;
  std::vector<rigid_body*> bodies;
  std::uint64_t steps = 0;
};

void engine_step(benchmark::State& state) {
  engine_battle b(static_cast<int>(state.range(0)));
  for (int i = 0; i < 50; ++i) b.step();  // past the first step's set-up
  for (auto _ : state) b.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(engine_step)->Arg(16)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The battle's land straight in Bullet, for the bare worlds below; declared after the world it
// is in, so it leaves first.
struct bare_ground {
  bare_ground(btCollisionWorld& bullet, const terrain& land)
      : bullet(bullet), heights(land.heights) {
    float low = land.min_height(), high = land.max_height();
    shape = std::make_unique<btHeightfieldTerrainShape>(land.columns, land.rows, heights.data(),
                                                        low, high, 1, false);
    shape->setLocalScaling(btVector3(land.cell_size, 1, land.cell_size));
    object.setCollisionShape(shape.get());
    object.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(0, (low + high) / 2, 0)));
    bullet.addCollisionObject(&object, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  ~bare_ground() { bullet.removeCollisionObject(&object); }
  btCollisionWorld& bullet;
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> shape;
  btCollisionObject object;
};

// The same land and bodies straight in Bullet: no objects to follow, no events.
struct bare_battle {
  explicit bare_battle(int n) {
    world w;
    terrain& land = add_land(w);
    plan = flights(w, land, n);
    ground = std::make_unique<bare_ground>(bullet, land);
    bullet.setGravity(btVector3(0, 0, 0));
    for (const flight& f : plan) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &hull, btVector3(0, 0, 0));
      info.m_startWorldTransform.setOrigin(btVector3(f.start.x, f.start.y, f.start.z));
      auto rb = std::make_unique<btRigidBody>(info);
      rb->setAngularFactor(0);  // as the engine sets up a body whose rotation code owns
      rb->setFlags(rb->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
      rb->setActivationState(DISABLE_DEACTIVATION);
      bullet.addRigidBody(rb.get());
      bodies.push_back(std::move(rb));
    }
  }
  ~bare_battle() {
    for (auto& rb : bodies) bullet.removeRigidBody(rb.get());
  }
  void step() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      vec3 v = velocity_at(plan[i], steps);
      bodies[i]->setLinearVelocity(btVector3(v.x, v.y, v.z));
    }
    bullet.stepSimulation(dt, 0);
    ++steps;
  }
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld bullet{&dispatcher, &broadphase, &solver, &configuration};
  std::unique_ptr<bare_ground> ground;
  btSphereShape hull{hull_radius};
  std::vector<flight> plan;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::uint64_t steps = 0;
};

void bare_bullet_step(benchmark::State& state) {
  bare_battle b(static_cast<int>(state.range(0)));
  for (int i = 0; i < 50; ++i) b.step();
  for (auto _ : state) b.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bare_bullet_step)->Arg(16)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The floor under any physics step of these bodies: Bullet's collision detection alone
// (broadphase and narrowphase) with each body moved along its path, no solver, no integration;
// set up as the engine sets up its world (the resting land's bounds left alone, broadphase
// boxes stretched ahead of the bodies), so no step of the engine's can be cheaper.
struct bare_collision {
  explicit bare_collision(int n) {
    world w;
    terrain& land = add_land(w);
    plan = flights(w, land, n);
    bullet.setForceUpdateAllAabbs(false);
    broadphase.setVelocityPrediction(1);
    ground = std::make_unique<bare_ground>(bullet, land);
    ground->object.setActivationState(ISLAND_SLEEPING);
    for (const flight& f : plan) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&hull);
      o->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(f.start.x, f.start.y, f.start.z)));
      o->setActivationState(DISABLE_DEACTIVATION);
      bullet.addCollisionObject(o.get());
      bodies.push_back(std::move(o));
    }
  }
  ~bare_collision() {
    for (auto& o : bodies) bullet.removeCollisionObject(o.get());
  }
  void step() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      vec3 v = velocity_at(plan[i], steps) * dt;
      btTransform& t = bodies[i]->getWorldTransform();
      t.setOrigin(t.getOrigin() + btVector3(v.x, v.y, v.z));
    }
    bullet.performDiscreteCollisionDetection();
    ++steps;
  }
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld bullet{&dispatcher, &broadphase, &configuration};
  std::unique_ptr<bare_ground> ground;
  btSphereShape hull{hull_radius};
  std::vector<flight> plan;
  std::vector<std::unique_ptr<btCollisionObject>> bodies;
  std::uint64_t steps = 0;
};

void bare_bullet_collision_only(benchmark::State& state) {
  bare_collision b(static_cast<int>(state.range(0)));
  for (int i = 0; i < 50; ++i) b.step();
  for (auto _ : state) b.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bare_bullet_collision_only)
    ->Arg(16)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

// Each aircraft fires along a random direction from inside its own hull.
void raycasts_1000_among_1000(benchmark::State& state) {
  constexpr int aircraft = 1000, rays = 1000;
  engine_battle b(aircraft);
  b.step();
  struct shot {
    vec3 from, dir;
  };
  std::vector<shot> shots;
  for (int i = 0; i < rays; ++i) {
    vec3 dir{b.w.random.range(-1.0f, 1.0f), b.w.random.range(-0.3f, 0.3f),
             b.w.random.range(-1.0f, 1.0f)};
    shots.push_back({b.bodies[i % aircraft]->object().position(), dir});
  }
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const shot& s : shots) hits += b.w.physics->raycast(s.from, s.dir, ray_length) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * rays);
}
BENCHMARK(raycasts_1000_among_1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
