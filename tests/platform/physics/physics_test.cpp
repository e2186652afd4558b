/*
 * Runs the physics system in small worlds and compares motion, contacts, triggers, rays and
 * terrain heights with values worked out by hand or taken from Bullet itself. Objects are built
 * through the fixture's helpers, frames of exactly one fixed step move them on, and probe
 * components record what the physics delivers. Several tests reach through impl into Bullet's
 * objects and compare floats by their bits, since a tolerance would hide a changed order of work.
 * Those tests draw from seeded random sources, so the order in which they create objects and draw
 * numbers is part of what they check.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/bit_cast.h"
#include "platform/core/random_source.h"
#include "platform/core/scene_object.h"
#include "platform/physics/bullet_internal.h"
#include "test_world.h"

namespace af {
namespace {

// A frame of this length holds exactly one physics step, so counts of frames are counts of steps.
// It is 0.02 s: fifty of them carry a body at speed 10 over 10 units.
constexpr float step = world::fixed_step_seconds;

// Records what the physics delivers to its object.
class contact_probe : public typed_component<contact_probe> {
 public:
  static constexpr const char* type_name = "test_contact_probe";
  std::vector<contact> contacts;
  // These pointers are for comparing only. The colliders may be destroyed while the list still
  // names them.
  std::vector<collider*> entered;
  bool destroy_other = false;
  // Points to a counter outside the world, which can still be read after this probe has been
  // destroyed.
  int* calls = nullptr;
  void on_contact_stay(const contact& c) override {
    contacts.push_back(c);
    // Counted before the other object is destroyed, so the call that ends the delivery is itself
    // included.
    if (calls) ++*calls;
    if (destroy_other) world().destroy(c.other_object);
  }
  void on_trigger_enter(collider& c) override { entered.push_back(&c); }
};

class physics_test : public ::testing::Test {
 protected:
  physics_test() { t.w.add_system(std::make_unique<physics_world>()); }

  // The position is set after parenting and is a world position: a child made at y = 0.49 under a
  // parent at y = 3 really lies at 0.49.
  scene_object* object(vec3 at, scene_object* parent = nullptr) {
    scene_object* o = t.w.create_object("o", parent);
    o->set_position(at);
    return o;
  }
  collider* sphere(scene_object* o, float radius, bool trigger = false) {
    auto* c = o->add_component<collider>();
    c->radius = radius;
    c->is_trigger = trigger;
    return c;
  }
  // The size is the full edge length: the ground's 2 units of height around y = -1 put its top at
  // 0.
  collider* box(scene_object* o, vec3 size) {
    auto* c = o->add_component<collider>();
    c->shape = collider::shape_kind::box;
    c->size = size;
    return c;
  }
  // The helper turns gravity off unless asked, so that positions in tests without it depend on the
  // set velocity alone.
  rigid_body* body(scene_object* o, bool gravity = false) {
    auto* b = o->add_component<rigid_body>();
    b->use_gravity = gravity;
    return b;
  }
  // A ground slab whose top is at y = 0.
  scene_object* ground() {
    scene_object* g = object({0, -1, 0});
    g->set_tag("ground");
    box(g, {40, 2, 40});
    return g;
  }
  std::optional<ray_hit> ray(vec3 from, vec3 dir, float max = 100) {
    return t.w.physics->raycast(from, dir, max);
  }
  void steps(int n) { t.frames(n, step); }

  test_world t;
};

TEST_F(physics_test, adding_the_system_points_the_world_at_it) {
  EXPECT_NE(t.w.physics, nullptr);
  EXPECT_EQ(t.w.physics, t.w.system<physics_world>());
}

TEST_F(physics_test, velocity_moves_the_body_and_gravity_acts_only_with_its_flag) {
  scene_object* plain = object({0, 10, 0});
  body(plain)->set_velocity({10, 0, 0});
  scene_object* falling = object({0, 10, 0});
  body(falling, true);
  steps(50);
  EXPECT_NEAR(plain->position().x, 10, 1e-3);
  EXPECT_FLOAT_EQ(plain->position().y, 10);
  // Semi-implicit Euler: the velocity gains g dt first, then moves the body.
  EXPECT_NEAR(falling->position().y, 10 - 9.81f * step * step * (50 * 51 / 2), 1e-3);
  EXPECT_NEAR(falling->get_component<rigid_body>()->velocity().y, -9.81f, 1e-3);
}

TEST_F(physics_test, a_velocity_set_every_frame_moves_the_body_by_it_each_step) {
  scene_object* o = object({0, 0, 0});
  rigid_body* b = body(o);
  for (int i = 0; i < 10; ++i) {
    b->set_velocity({0, 0, 5});
    t.w.step(step);
  }
  // 10 steps of 5 * 0.02 make 1. Writing the velocity again each frame must neither lose a step
  // nor add to the speed.
  EXPECT_NEAR(o->position().z, 1, 1e-4);
}

TEST_F(physics_test, a_force_added_once_acts_for_one_step_only) {
  scene_object* o = object({0, 0, 0});
  rigid_body* b = body(o);
  b->mass = 2;
  b->add_force({100, 0, 0});
  steps(1);
  // The gain is force / mass * dt = 100 / 2 * 0.02 = 1. If the force were kept instead of being
  // cleared after the step, the speed would be 6 after the five further ones.
  EXPECT_NEAR(b->velocity().x, 100 / 2.0f * step, 1e-5);
  steps(5);
  EXPECT_NEAR(b->velocity().x, 1, 1e-5);
}

TEST_F(physics_test, drag_divides_the_velocity_by_one_plus_drag_dt_each_step) {
  rigid_body* b = body(object({0, 0, 0}));
  b->drag = 2;
  b->set_velocity({10, 0, 0});
  steps(1);
  EXPECT_NEAR(b->velocity().x, 10 / (1 + 2 * step), 1e-4);
  steps(49);
  // Each step divides by 1.04, so after fifty the speed is 10 / 1.04^50, about 1.41. The formula
  // depends on the step length, and a true exponential decay would give 1.35.
  EXPECT_NEAR(b->velocity().x, 10 / std::pow(1 + 2 * step, 50.0f), 1e-3);
}

TEST_F(physics_test, position_and_rotation_written_by_code_reach_the_body) {
  scene_object* o = object({0, 0, 0});
  box(o, {1, 1, 10});
  rigid_body* b = body(o);
  b->set_velocity({0, 1, 0});
  steps(1);
  // Written between two steps, the position replaces the one the body had reached, yet the
  // velocity survives: y starts from 0 again and has gained one step's worth afterwards.
  o->set_position({50, 0, 0});
  o->set_euler_angles({0, 90, 0});  // the long side now lies along x
  steps(1);
  EXPECT_NEAR(o->position().x, 50, 1e-4);
  EXPECT_NEAR(o->position().y, step, 1e-4);
  auto hit = ray({30, o->position().y, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  // Turned, the box reaches 5 units along x, so its near face is at 45 and the ray from 30 travels
  // 15. Without the turn it would travel 19.5.
  EXPECT_NEAR(hit->distance, 15, 1e-3);
}

TEST_F(physics_test, the_shape_takes_the_scale_set_after_creation_before_the_first_step) {
  scene_object* boss = object({0, 0, 0});
  sphere(boss, 1);
  body(boss);
  boss->set_local_scale({1.2f, 1.4f, 1.2f});  // the largest axis scales a sphere
  steps(1);
  auto hit = ray({-10, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 10 - 1.4f, 1e-3);
}

TEST_F(physics_test, contact_stay_comes_once_per_step_per_pair_to_both_sides_and_the_body) {
  scene_object* g = ground();
  auto* ground_probe = g->add_component<contact_probe>();
  // At 0.99 the hull of radius 1 sinks 0.01 into the ground, so the contact exists from the first
  // step on and the counts can be exact.
  scene_object* plane = object({0, 0.99f, 0});
  rigid_body* b = body(plane, true);
  auto* root_probe = plane->add_component<contact_probe>();
  // The collider sits on a child and the body on its parent. Both objects have a probe, because a
  // contact must reach the collider's object and the body's object alike.
  scene_object* hull = object({0, 0.99f, 0}, plane);
  collider* hull_collider = sphere(hull, 1);
  auto* hull_probe = hull->add_component<contact_probe>();
  // A box resting on the ground touches it at four corners: still one call per step.
  scene_object* crate = object({5, 0.49f, 0});
  box(crate, {1, 1, 1});
  body(crate, true);
  auto* crate_probe = crate->add_component<contact_probe>();

  steps(10);
  for (auto* p : {root_probe, hull_probe, crate_probe}) {
    ASSERT_EQ(p->contacts.size(), 10u);
    for (const contact& c : p->contacts) {
      EXPECT_FLOAT_EQ(c.dt, step);
      EXPECT_EQ(c.other_object, g);
      EXPECT_EQ(c.other_body, nullptr);
      // The normal points towards the object being told: up for what rests on the ground, and
      // down, further below, for the ground itself.
      EXPECT_NEAR(c.normal.y, 1, 1e-3);
    }
  }
  // Ten steps with two partners, the hull and the crate. The crate's corner points are merged into
  // one call, or this number would be larger.
  ASSERT_EQ(ground_probe->contacts.size(), 20u);
  int from_hull = 0;
  for (const contact& c : ground_probe->contacts)
    if (c.other == hull_collider) {
      ++from_hull;
      // The object named is the one that carries the collider, not the root with the body. The
      // body is given separately.
      EXPECT_EQ(c.other_object, hull);
      EXPECT_EQ(c.other_body, b);
      EXPECT_NEAR(c.normal.y, -1, 1e-3);
    }
  EXPECT_EQ(from_hull, 10);
}

TEST_F(physics_test, contacts_name_the_collider_of_a_compound_that_touches) {
  ground();
  scene_object* plane = object({0, 3, 0});
  collider* hull = sphere(plane, 0.5f);
  body(plane, true);
  // Added after the body exists, so this also checks that a collider coming later joins the
  // compound of the body above it.
  scene_object* gear = object({0, 0.49f, 0}, plane);
  collider* wheel = box(gear, {1, 1, 1});
  auto* gear_probe = gear->add_component<contact_probe>();
  auto* root_probe = plane->add_component<contact_probe>();
  steps(5);
  EXPECT_EQ(gear_probe->contacts.size(), 5u);
  EXPECT_EQ(root_probe->contacts.size(), 5u);  // the body's object hears its child
  auto hit = ray({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->hit, hull);
  // At this height the ray passes through the wheel, which ends near 0.99, and far below the hull,
  // which starts near 2.5. A hit must name the part that was met, not just the body.
  hit = ray({0, 0.6f, -10}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->hit, wheel);
}

TEST_F(physics_test, a_callback_that_destroys_the_other_side_ends_its_delivery) {
  int calls = 0;  // counted outside the probes: one of them is gone afterwards
  scene_object* g = ground();
  scene_object* plane = object({0, 0.99f, 0});
  sphere(plane, 1);
  body(plane, true);
  // Whichever side is told first destroys the other. The second half of the pair must then be
  // dropped, since its receiver or its partner is gone, which leaves one call in total.
  for (scene_object* o : {g, plane}) {
    auto* p = o->add_component<contact_probe>();
    p->destroy_other = true;
    p->calls = &calls;
  }
  steps(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(physics_test, trigger_enter_comes_once_when_the_overlap_starts_on_both_sides) {
  scene_object* plane = object({0, 0, 0});
  collider* hull = sphere(plane, 1);
  body(plane);
  auto* plane_probe = plane->add_component<contact_probe>();
  scene_object* missile = object({0, 0, -5});
  missile->set_tag("missile");
  collider* warhead = sphere(missile, 0.5f, true);
  auto* missile_probe = missile->add_component<contact_probe>();

  steps(2);
  // The distance between the centres is now 1, less than the radii's sum of 1.5, so they overlap.
  // They stay that way for five steps, yet the entry is reported once.
  missile->set_position({0, 0, -1});  // moved by code, like a missile
  steps(5);
  ASSERT_EQ(plane_probe->entered.size(), 1u);
  EXPECT_EQ(plane_probe->entered[0], warhead);
  ASSERT_EQ(missile_probe->entered.size(), 1u);
  EXPECT_EQ(missile_probe->entered[0], hull);
  EXPECT_TRUE(plane_probe->contacts.empty());

  missile->set_position({0, 0, -5});
  steps(2);
  // Leaving for at least one step ends the overlap, and coming back counts as a new one.
  missile->set_position({0, 0, 0.5f});
  steps(2);
  EXPECT_EQ(plane_probe->entered.size(), 2u);
}

TEST_F(physics_test, a_trigger_blocks_nothing) {
  scene_object* gate = object({0, 0, 5});
  sphere(gate, 2, true);
  scene_object* plane = object({0, 0, 0});
  sphere(plane, 0.5f);
  rigid_body* b = body(plane);
  auto* probe = plane->add_component<contact_probe>();
  b->set_velocity({0, 0, 10});
  steps(100);
  // 100 steps at speed 10 are 20 units, straight through the gate between z = 3 and z = 7. Any
  // push from it would show in the position or the speed.
  EXPECT_NEAR(plane->position().z, 20, 1e-3);
  EXPECT_FLOAT_EQ(b->velocity().z, 10);
  EXPECT_EQ(probe->entered.size(), 1u);
}

TEST_F(physics_test, a_ray_reports_the_closest_solid_collider_with_its_details) {
  // The farther sphere is created first, so an answer that merely followed the order of creation
  // would be wrong.
  scene_object* far = object({0, 0, 20});
  sphere(far, 1);
  scene_object* near = object({0, 0, 10});
  near->set_tag("Player");
  collider* near_collider = sphere(near, 1);
  sphere(object({0, 0, 5}), 1, true);  // a trigger in front is invisible
  // The direction has length 2, yet the distance must come out as 9: it is measured in world
  // units, not in multiples of the given vector.
  auto hit = ray({0, 0, 0}, {0, 0, 2});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->hit, near_collider);
  EXPECT_EQ(hit->object, near);
  EXPECT_EQ(hit->tag(), "Player");
  EXPECT_NEAR(hit->distance, 9, 1e-3);
  EXPECT_NEAR(hit->point.z, 9, 1e-3);
  EXPECT_NEAR(hit->normal.z, -1, 1e-3);
}

TEST_F(physics_test, a_ray_respects_its_length_and_a_zero_direction_hits_nothing) {
  sphere(object({0, 0, 10}), 1);
  EXPECT_FALSE(ray({0, 0, 0}, {0, 0, 1}, 8.9f));
  EXPECT_TRUE(ray({0, 0, 0}, {0, 0, 1}, 9.1f));
  // A zero vector has no direction to normalise, so this has to be caught and answered with a miss
  // rather than with NaN.
  EXPECT_FALSE(ray({0, 0, 0}, {0, 0, 0}));
}

TEST_F(physics_test, a_ray_meets_a_sphere_on_its_surface_off_centre_too) {
  struct ray_case {
    const char* name;
    vec3 from;
    vec3 dir;
    bool on_body;
    float distance;  // negative: a miss
    float length = 100;
  };
  // Off centre by 1.2, half the chord through a sphere of radius 2 is sqrt(4 - 1.44) = 1.6, so the
  // ray meets it at 10 - 1.6 = 8.4. The last ray would need 8 units to reach the surface at z = 12
  // and has 7.9.
  const ray_case cases[] = {
      {"through the centre", {0, 0, 0}, {0, 0, 1}, false, 8},
      {"off centre", {1.2f, 0, 0}, {0, 0, 1}, false, 10 - std::sqrt(4 - 1.44f)},
      {"on an aircraft's body", {1.2f, 0, 0}, {0, 0, 1}, true, 10 - std::sqrt(4 - 1.44f)},
      {"slanted", {0, 10, 0}, {0, -1, 1}, false, std::sqrt(200.0f) - 2},
      {"grazing past", {2.01f, 0, 0}, {0, 0, 1}, false, -1},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, false, -1},
      {"stopping short", {0, 0, 20}, {0, 0, -1}, false, -1, 7.9f},
  };
  for (const ray_case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_object* target = object({0, 0, 10});
    if (c.on_body) body(target);
    collider* s = sphere(target, 2);
    auto hit = ray(c.from, c.dir, c.length);
    if (c.distance < 0) {
      EXPECT_FALSE(hit);
    } else {
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->hit, s);
      EXPECT_NEAR(hit->distance, c.distance, 1e-4);
      // The point must lie on the true sphere and the normal must point straight out from its
      // centre, which a merely close distance would not prove.
      EXPECT_NEAR(glm::length(hit->point - vec3(0, 0, 10)), 2, 1e-4);
      EXPECT_NEAR(glm::dot(hit->normal, normalized(hit->point - vec3(0, 0, 10))), 1, 1e-4);
    }
    // Each case needs a world with its own target alone, as the next one is placed at the same
    // spot.
    t.w.destroy(target);
  }
}

TEST_F(physics_test, a_ray_never_reports_the_collider_it_starts_inside) {
  struct shape_case {
    const char* name;
    bool box_shape;
    bool compound;
  };
  // Ahead of the centre the ray only leaves the shape; behind it, it also crosses the centre.
  for (float start : {0.5f, -0.5f}) {
    // Each shape is tried alone and as part of a compound, because a collider that belongs to a
    // body is reached through the body's shape and not through an object of its own.
    for (shape_case c :
         {shape_case{"sphere", false, false}, shape_case{"box", true, false},
          shape_case{"compound sphere", false, true}, shape_case{"compound box", true, true}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", starting at z " << start);
      scene_object* own = object({0, 0, 0});
      if (c.box_shape)
        box(own, {2, 2, 4});
      else
        sphere(own, 2);
      if (c.compound) {
        body(own);
        sphere(object({0, 5, 0}, own), 1);  // a wing off the ray's path
      }
      // First with nothing else around: leaving through the far side must not count as a hit. The
      // second ray then shows that the collider does not block what lies behind it either.
      EXPECT_FALSE(ray({0, 0, start}, {0, 0, 1}, 30));
      scene_object* enemy = object({0, 0, 20});
      collider* target = sphere(enemy, 1);
      auto hit = ray({0, 0, start}, {0, 0, 1}, 30);
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->hit, target);
      // The enemy's surface is at 20 - 1 = 19, so the distances are 18.5 and 19.5 for the two
      // starting points.
      EXPECT_NEAR(hit->distance, 19 - start, 1e-4f);
      t.w.destroy(own);
      t.w.destroy(enemy);
    }
  }
}

TEST_F(physics_test, a_ray_hits_the_heightfield_at_the_terrain_height) {
  scene_object* land = object({100, -5, 50});
  land->set_tag("ground");
  auto* ground = land->add_component<terrain>();
  // A slope along x (bilinear and Bullet's triangles agree there) with one peak.
  ground->columns = 5;
  ground->rows = 4;
  ground->cell_size = 10;
  // Heights are stored row by row with x running fastest. The grid is centred on the object: 4
  // cells of 10 put x at 80 to 120, and 3 cells put z at 35 to 65, so column 3 of row 2 is the
  // peak at (110, 55).
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) ground->heights.push_back(i == 3 && j == 2 ? 30.0f : i * 2.0f);
  land->add_component<collider>()->shape = collider::shape_kind::heightfield;

  EXPECT_NEAR(ground->height_at(80, 35), -5, 1e-4);
  EXPECT_NEAR(ground->height_at(110, 55), -5 + 30, 1e-4);
  // Halfway between the peak of 30 and its neighbour in column 4, which is 4 * 2 = 8.
  EXPECT_NEAR(ground->height_at(115, 55), -5 + (30 + 8) / 2.0f, 1e-4);
  EXPECT_NEAR(ground->height_at(93, -1000), -5 + 2.6f, 1e-4);  // clamped to the edge
  struct probe_point {
    float x, z;
  };
  // These points lie on the plain slope or exactly on a grid point. Inside the cells around the
  // peak the bilinear height and the triangles would differ.
  for (probe_point p : {probe_point{80, 35}, probe_point{93, 41}, probe_point{110, 55},
                        probe_point{118.5f, 38}, probe_point{90, 45}}) {
    SCOPED_TRACE(p.x);
    auto hit = ray({p.x, 200, p.z}, {0, -1, 0}, 400);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->tag(), "ground");
    EXPECT_NEAR(hit->point.y, ground->height_at(p.x, p.z), 1e-3);
    EXPECT_GT(hit->normal.y, 0);
  }
  // Below its surface the land is solid: a ray from there starts inside it.
  EXPECT_FALSE(ray({93, -100, 41}, {0, 1, 0}, 400));
}

// Where Bullet's own walk of its broadphase trees would have a ray end.
struct tree_answer {
  const btCollisionObject* object = nullptr;
  float distance = 0;
  vec3 point{0}, normal{0};
};

// The reference answer for a ray. It bypasses raycast and lets Bullet visit its trees in its own
// order, collecting the closest hit in `found`. The hit fraction runs from 0 to 1 along the
// segment, so it is multiplied by the length to give a distance.
std::optional<tree_answer> ray_in_bullets_order(physics_world& physics, vec3 origin, vec3 dir,
                                               float length) {
  physics.impl->flush();
  physics.impl->bullet.settle_turned_shapes();
  btVector3 from = to_bt(origin), to = to_bt(origin + normalized(dir) * length);
  closest_ray found(from, to);
  ray_walk walk(from, to, found);
  walk.walk_in_bullets_order(physics.impl->broadphase);
  if (!found.hasHit()) return std::nullopt;
  return tree_answer{found.m_collisionObject, found.m_closestHitFraction * length,
                     from_bt(found.m_hitPointWorld), normalized(from_bt(found.m_hitNormalWorld))};
}

// A collider held by a body has no separate Bullet object to compare: the hit is on the body's.
// Only one standing alone is represented by its own.
const btCollisionObject* bullet_object_of(const collider& c) {
  return c.impl->member_of ? c.impl->member_of->impl->body.get() : c.impl->object.get();
}

// Compares bits because == on floats takes 0.0 and -0.0 for equal, which would let a small
// difference in the calculation pass.
void expect_same_bits(vec3 got, vec3 want) {
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(bit_cast<std::uint32_t>(got[k]), bit_cast<std::uint32_t>(want[k])) << "axis " << k;
}

TEST_F(physics_test, rays_end_where_bullets_own_walk_has_them_bit_for_bit_in_small_and_large_worlds) {
  random_source r(11);
  auto anywhere = [&] { return vec3(r.range(-30.0f, 30.0f), r.range(0.0f, 30.0f), r.range(-30.0f, 30.0f)); };
  // Aircraft (bodies), some with a wing, still spheres and boxes, triggers, the land below.
  for (int i = 0; i < 12; ++i) {
    scene_object* o = object(anywhere());
    sphere(o, r.range(0.5f, 3.0f));
    rigid_body* b = body(o);
    if (i % 4 == 0) sphere(object(o->position() + vec3(3, 0, 0), o), 1);
    b->set_velocity(vec3(r.range(-20.0f, 20.0f), 0, r.range(-20.0f, 20.0f)));
  }
  for (int i = 0; i < 4; ++i) sphere(object(anywhere()), r.range(0.5f, 3.0f));
  for (int i = 0; i < 3; ++i) box(object(anywhere()), {4, 1, 2});
  for (int i = 0; i < 3; ++i) sphere(object(anywhere()), 4, true);
  // Spheres two by two in the same place, still or on bodies: every ray that meets one meets
  // the other as close.
  const vec3 twins[] = {anywhere(), anywhere(), anywhere()};
  for (int i = 0; i < 2; ++i) {
    sphere(object(twins[0]), 2);
    // Here the collider is added after the body, while the mixed pair gets its body after the
    // collider. The twins thus cover both orders of construction.
    body(object(twins[1]))->object().add_component<collider>()->radius = 2;
    scene_object* mixed = object(twins[2]);
    sphere(mixed, 2);
    if (i == 0) body(mixed);
  }
  scene_object* land = object({0, -5, 0});
  auto* ground = land->add_component<terrain>();
  ground->columns = ground->rows = 9;
  ground->cell_size = 10;
  ground->hills = 3;
  ground->hill_height = 15;
  land->add_component<collider>()->shape = collider::shape_kind::heightfield;
  steps(3);  // the bodies' boxes in the tree stretch ahead of them

  auto cast_rays = [&] {
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
      vec3 from = anywhere() * 1.5f;
      // Every other ray aims at a pair of twins.
      vec3 dir = i % 2 == 0 ? twins[i / 2 % 3] + vec3(r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), 0) - from
                            : vec3(r.range(-1.0f, 1.0f), r.range(-1.0f, 0.5f), r.range(-1.0f, 1.0f));
      float length = r.range(5.0f, 120.0f);
      SCOPED_TRACE(::testing::Message() << "ray " << i);
      auto got = ray(from, dir, length);
      auto want = ray_in_bullets_order(*t.w.physics, from, dir, length);
      // Expected and not asserted: googletest's ASSERT macros return nothing from the function,
      // which does not compile in a lambda that returns a count. The check on the next line guards
      // the dereferences instead.
      EXPECT_EQ(got.has_value(), want.has_value());
      if (!got || !want) continue;
      ++hits;
      // With twins at the same distance, this is where the order of the walk shows: both sides
      // must settle on the same one of the two.
      EXPECT_EQ(bullet_object_of(*got->hit), want->object);
      EXPECT_EQ(bit_cast<std::uint32_t>(got->distance), bit_cast<std::uint32_t>(want->distance));
      expect_same_bits(got->point, want->point);
      expect_same_bits(got->normal, want->normal);
    }
    return hits;
  };
  {
    SCOPED_TRACE("a few dozen colliders");
    // Two misses agree trivially, so a minimum number of hits makes sure that real results were
    // compared.
    EXPECT_GT(cast_rays(), 800);
  }
  // A battle's worth, which rays walk by the trees.
  for (int i = 0; i < 200; ++i) {
    rigid_body* b = body(object(anywhere()));
    sphere(&b->object(), r.range(0.5f, 2.0f));
    b->set_velocity(vec3(r.range(-20.0f, 20.0f), 0, r.range(-20.0f, 20.0f)));
  }
  steps(3);
  {
    SCOPED_TRACE("hundreds of colliders");
    EXPECT_GT(cast_rays(), 1500);
  }
}

// Rays skimming hills, dipping into them, standing on them or passing beside the land meet it
// where Bullet's own walk of the grid has them, on land that stands alone, moved and scaled.
TEST_F(physics_test, rays_over_the_land_end_where_bullets_own_walk_has_them_bit_for_bit) {
  struct case_ {
    const char* name;
    vec3 at, scale;
  };
  const case_ cases[] = {{"at the origin", {0, 0, 0}, {1, 1, 1}},
                         {"moved and scaled", {37, -12, -81}, {1.5f, 0.7f, 2}}};
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a world of its own, so the land is the one thing a ray can meet.
    test_world tw;
    tw.w.add_system(std::make_unique<physics_world>());
    scene_object* land = tw.w.create_object("land");
    land->set_position(c.at);
    land->set_local_scale(c.scale);
    auto* hills = land->add_component<terrain>();
    hills->columns = 43;
    hills->rows = 38;
    hills->cell_size = 10;
    hills->hills = 12;
    hills->hill_height = 30;
    land->add_component<collider>()->shape = collider::shape_kind::heightfield;
    tw.frames(1);
    random_source r(23);
    // 43 columns are 42 cells, half of which is 21, and 38 rows are 37 cells, half of which is
    // 18.5. At scale 1 the land reaches 210 units along x and 185 along z from its centre.
    const float half_x = 21 * 10 * c.scale.x, half_z = 18.5f * 10 * c.scale.z;
    auto ground_at = [&](float x, float z) { return hills->height_at(x, z); };
    int hits = 0, misses = 0;
    for (int i = 0; i < 4000; ++i) {
      // Over the land and a little beyond its edges, a few units above the ground.
      const float x = c.at.x + r.range(-1.1f, 1.1f) * half_x;
      const float z = c.at.z + r.range(-1.1f, 1.1f) * half_z;
      // A start of up to 0.5 below the surface is included on purpose: such a ray begins inside
      // the land, where the answer is easiest to get wrong.
      const vec3 from(x, ground_at(x, z) + r.range(-0.5f, 6.0f), z);
      vec3 dir(r.range(-1.0f, 1.0f), r.range(-0.3f, 0.2f), r.range(-1.0f, 1.0f));
      if (i % 10 == 0) dir = vec3(0, -1, 0);
      const float length = r.range(2.0f, 250.0f);
      SCOPED_TRACE(::testing::Message() << "ray " << i);
      auto got = tw.w.physics->raycast(from, dir, length);
      auto want = ray_in_bullets_order(*tw.w.physics, from, dir, length);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (!got) {
        ++misses;
        continue;
      }
      ++hits;
      EXPECT_EQ(bit_cast<std::uint32_t>(got->distance), bit_cast<std::uint32_t>(want->distance));
      expect_same_bits(got->point, want->point);
      expect_same_bits(got->normal, want->normal);
    }
    // Both outcomes must be frequent, or the comparison would say little about one of them.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
  }
}

// An aircraft flown to infinity (or to NaN) asks for the land below it: the answer is a height of
// the grid, never a read outside it.
TEST_F(physics_test, the_terrain_height_of_a_coordinate_that_is_not_finite_is_one_of_its_own) {
  scene_object* land = object({0, 0, 0});
  auto* ground = land->add_component<terrain>();
  ground->columns = 3;
  ground->rows = 3;
  ground->cell_size = 10;
  // The heights run from 1 to 9, so any value outside that range did not come from the grid.
  ground->heights = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last two points are finite but far beyond the grid. Converting a float to an integer that
  // cannot hold it is undefined in C++, so the coordinate has to be limited before it becomes an
  // index. NaN needs care of its own, since comparisons with it are false.
  const struct {
    float x, z;
  } points[] = {{nan, 0}, {0, nan}, {nan, nan}, {inf, inf}, {-inf, -inf}, {inf, -inf},
                {3e38f, -3e38f}, {-2.5e9f, 1e30f}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
    const float h = ground->height_at(p.x, p.z);
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 9);
  }
}

TEST_F(physics_test, inactive_and_destroyed_objects_leave_the_world_at_once) {
  scene_object* g = ground();
  scene_object* plane = object({0, 0.99f, 0});
  sphere(plane, 1);
  body(plane, true);
  int calls = 0;
  plane->add_component<contact_probe>()->calls = &calls;
  auto down = [&] { return ray({0, 5, 0}, {0, -1, 0}); };
  steps(1);
  ASSERT_TRUE(down());
  EXPECT_EQ(down()->object, plane);

  plane->set_active(false);
  // No step lies between the switch and the ray, so the change has to reach the ray query at once.
  // The ray then falls through to the ground below.
  EXPECT_EQ(down()->object, g);
  steps(3);
  // The plane touched the ground during the single step it was active. The three steps while it is
  // inactive must add no call.
  EXPECT_EQ(calls, 1);
  plane->set_active(true);
  EXPECT_EQ(down()->object, plane);

  plane->get_component<collider>()->set_enabled(false);
  EXPECT_EQ(down()->object, g);
  plane->get_component<collider>()->set_enabled(true);
  EXPECT_EQ(down()->object, plane);

  t.w.destroy(plane);
  EXPECT_EQ(down()->object, g);
  steps(3);
  // The plane was active again for a moment, but no step ran in that time, so the count is still 1
  // after it has been destroyed.
  EXPECT_EQ(calls, 1);
}

// A body that comes to colliders already in the world takes them along: one standing alone,
// or one another body above held until now (which lets go of it).
TEST_F(physics_test, a_new_body_takes_the_colliders_below_it_from_where_they_were) {
  struct case_ {
    const char* name;
    bool held_by_a_body_above;
  };
  for (const case_ c : {case_{"standing alone", false}, case_{"held by a body above", true}}) {
    SCOPED_TRACE(c.name);
    scene_object* carrier = object({0, 0, 0});
    if (c.held_by_a_body_above) body(carrier);
    scene_object* part = object({0, 0, 0}, carrier);
    sphere(part, 1);
    // One step lets the collider settle in the world, on its own or in the carrier's compound. The
    // new body below must then take it over rather than find it fresh.
    steps(1);
    ASSERT_TRUE(ray({0, 10, 0}, {0, -1, 0}));
    body(part)->set_velocity({100, 0, 0});
    steps(5);
    const auto where_it_was = ray({0, 10, 0}, {0, -1, 0});
    // The streamed text is evaluated only when the expectation fails, which means there was a hit,
    // so the dereference does not touch an empty optional.
    EXPECT_FALSE(where_it_was) << "hit " << where_it_was->object->name();
    const float now_x = part->position().x;
    EXPECT_GT(now_x, 5.0f);
    const auto where_it_is = ray({now_x, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(where_it_is);
    EXPECT_EQ(where_it_is->object, part);
    t.w.destroy(carrier);
  }
}

TEST_F(physics_test, templates_make_no_bullet_objects_their_copies_do) {
  // Made outside any world, as a template is. Its components exist and can be set, but nothing of
  // it may appear to a ray.
  scene_object stored("crate", nullptr);
  collider* c = sphere(&stored, 1);
  c->shape_text = "box";  // as content writes it; read when the copy wakes
  c->size = {4, 4, 4};
  body(&stored)->set_velocity({0, 0, 1});
  EXPECT_FALSE(ray({0, 0, -10}, {0, 0, 1}));
  scene_object* copy = t.w.instantiate(stored, {0, 0, 10}, quat(1, 0, 0, 0));
  auto hit = ray({0, 0, -10}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, copy);
  // The copy is a box of size 4 at z = 10, so its near face is at 8 and the ray from -10 travels
  // 18. Had the text not been read, the sphere of radius 1 would give 19.
  EXPECT_NEAR(hit->distance, 18, 1e-3);
  // The velocity set on the template belongs to its running state and not to its settings, so the
  // copy starts at rest.
  EXPECT_EQ(copy->get_component<rigid_body>()->velocity(), vec3(0));
}

TEST_F(physics_test, the_same_set_up_gives_the_same_result_bit_for_bit) {
  // Each call builds a whole new world and lets it end. Anything that outlives a world or depends
  // on memory addresses would make the two results differ.
  auto run = [] {
    test_world tw;
    tw.w.add_system(std::make_unique<physics_world>());
    scene_object stored("land", nullptr);
    auto* ground = stored.add_component<terrain>();
    ground->columns = ground->rows = 21;
    ground->hills = 8;
    ground->hill_height = 20;
    stored.add_component<collider>()->shape = collider::shape_kind::heightfield;
    tw.w.instantiate(stored);
    std::vector<scene_object*> planes;
    for (int i = 0; i < 20; ++i) {
      scene_object* o = tw.w.create_object("p");
      o->set_position({tw.w.random.range(-50.0f, 50.0f), 40, tw.w.random.range(-50.0f, 50.0f)});
      o->add_component<collider>();
      auto* b = o->add_component<rigid_body>();
      b->use_gravity = true;
      // Every other plane may tumble, so the comparison covers rotation worked out by Bullet as
      // well as rotation held fixed.
      b->freeze_rotation = i % 2 == 0;
      b->set_velocity({tw.w.random.range(-5.0f, 5.0f), 0, tw.w.random.range(-5.0f, 5.0f)});
      planes.push_back(o);
    }
    tw.frames(200);
    std::vector<float> out;
    for (scene_object* o : planes) {
      out.push_back(o->position().x);
      out.push_back(o->position().y);
      out.push_back(o->rotation().w);
    }
    return out;
  };
  EXPECT_EQ(run(), run());
}

// Every bit the physics hands out, and every bit of the broadphase's boxes, folded in order.
class fingerprint {
 public:
  // The exclusive or followed by a multiplication makes the result depend on the order of the
  // words as well as on their values. Overflow is intended: unsigned arithmetic wraps at 64 bits.
  void add(std::uint32_t word) { value_ = (value_ ^ word) * 0x100000001b3u; }
  void add(float f) { add(bit_cast<std::uint32_t>(f)); }
  void add(vec3 v) {
    for (int k = 0; k < 3; ++k) add(v[k]);
  }
  void add(quat q) {
    add(q.w);
    add(vec3(q.x, q.y, q.z));
  }
  void add(const btVector3& v) { add(from_bt(v)); }
  std::uint64_t value() const { return value_; }
  // Kept beside the hash and not folded into it. They show that enough happened for the hash to
  // mean something.
  int contacts = 0, hits = 0;

 private:
  std::uint64_t value_ = 0xcbf29ce484222325u;
};

// Folds in what each contact delivers, in the order of delivery.
class contact_print : public typed_component<contact_print> {
 public:
  static constexpr const char* type_name = "test_contact_print";
  // Used without a check in the callback, so it has to be set before the first step after the
  // component is added.
  fingerprint* print = nullptr;
  void on_contact_stay(const contact& c) override {
    print->add(c.point);
    print->add(c.normal);
    // The serial number stands for the object, because its address would change from run to run
    // and take the hash with it.
    print->add(static_cast<std::uint32_t>(c.other_object->serial()));
    ++print->contacts;
  }
};

// The broadphase's boxes are worked out without Bullet's calls through the shape: they must
// be the very bits the shape gives, for spheres of any size and scale anywhere, turned or not,
// and for every other shape.
TEST(shape_box, is_the_box_the_shape_gives_to_the_bit) {
  struct sphere_case {
    float radius;
    float scale;
    btVector3 centre;
  };
  const sphere_case spheres[] = {
      {1, 1, {0, 0, 0}},
      {0.37f, 2.9f, {1234.567f, -0.001f, 98765.4f}},
      {12.5f, 0.3f, {-1e-7f, 3e5f, -42.42f}},
      {0, 1, {5, 6, 7}},
  };
  // Compares all four floats of the vector, the unused last one included, and by bits, so that 0.0
  // and -0.0 count as different.
  auto same = [](const btVector3& a, const btVector3& b) {
    for (int i = 0; i < 4; ++i)
      if (bit_cast<std::uint32_t>(a.m_floats[i]) != bit_cast<std::uint32_t>(b.m_floats[i]))
        return false;
    return true;
  };
  // Works out the box for the same shape and transform in both ways. The temporary object is
  // needed because shape_box reads shape and position from a collision object, while Bullet's call
  // takes them directly.
  auto check = [&](btCollisionShape& shape, const btTransform& at, const char* what) {
    btCollisionObject o;
    o.setCollisionShape(&shape);
    o.setWorldTransform(at);
    btVector3 low, high, bullet_low, bullet_high;
    shape_box(o, low, high);
    shape.getAabb(at, bullet_low, bullet_high);
    EXPECT_TRUE(same(low, bullet_low) && same(high, bullet_high)) << what;
  };
  const btQuaternion turned(btVector3(0.3f, 1, -0.5f).normalized(), 1.1f);
  for (const sphere_case& c : spheres) {
    btSphereShape sphere(c.radius);
    sphere.setLocalScaling(btVector3(c.scale, c.scale, c.scale));
    check(sphere, btTransform(btQuaternion::getIdentity(), c.centre), "sphere");
    check(sphere, btTransform(turned, c.centre), "turned sphere");
  }
  btBoxShape box(btVector3(1, 2, 3));
  check(box, btTransform(turned, btVector3(10, -20, 30)), "turned box");
}

// Aircraft whose rotation code keeps (turned every frame, now and then, or never) roll over hills
// with a wing below them, bump into each other and into a spinning crate, under rays: what the
// physics gives back stays as Bullet's own integration and broadphase upkeep have it, bit for bit.
TEST_F(physics_test, bodies_turned_by_code_or_left_alone_move_touch_and_meet_rays_as_they_always_did) {
  fingerprint print;
  scene_object* land = object({0, -20, 0});
  auto* hills = land->add_component<terrain>();
  hills->columns = hills->rows = 17;
  hills->cell_size = 10;
  hills->hills = 6;
  hills->hill_height = 12;
  land->add_component<collider>()->shape = collider::shape_kind::heightfield;
  box(object({30, 0, 30}), {6, 30, 6});
  sphere(object({-30, 0, -30}), 5, true);

  struct flier {
    scene_object* o;
    int turn_every;  // frames; 0: never turned by code
  };
  std::vector<flier> fliers;
  random_source r(5);
  for (int i = 0; i < 12; ++i) {
    // Elements of a braced list are evaluated from left to right, so each draw lands on the same
    // axis with any compiler. Constructor arguments in parentheses leave that order open, which
    // would change the hash at the end.
    scene_object* o = object({r.range(-50.0f, 50.0f), r.range(0.0f, 20.0f), r.range(-50.0f, 50.0f)});
    o->set_euler_angles({r.range(0.0f, 40.0f), r.range(0.0f, 360.0f), r.range(0.0f, 40.0f)});
    sphere(o, r.range(1.0f, 2.5f));
    // Two of every three fliers carry a wing and are the ones code turns, by the same remainder: 1
    // turns in each frame, 2 in every second one. Remainder 0 has neither.
    if (i % 3 != 0) box(object(o->position() + vec3(0, -1.5f, 0.5f), o), {4, 0.5f, 1});
    // Fliers 3, 7 and 11 have no gravity, so some bodies keep to the air while the rest come down
    // on the hills.
    rigid_body* b = body(o, i % 4 != 3);
    b->set_velocity({r.range(-15.0f, 15.0f), r.range(-5.0f, 0.0f), r.range(-15.0f, 15.0f)});
    o->add_component<contact_print>()->print = &print;
    fliers.push_back({o, i % 3});
  }
  scene_object* crate = object({0, 10, 0});
  box(crate, {3, 2, 3});
  rigid_body* spinning = body(crate, true);
  spinning->freeze_rotation = false;
  spinning->set_velocity({4, 0, -3});
  crate->add_component<contact_print>()->print = &print;

  for (int frame = 0; frame < 300; ++frame) {
    for (const flier& f : fliers)
      if (f.turn_every > 0 && frame % f.turn_every == 0)
        f.o->set_euler_angles(f.o->euler_angles() + vec3(0.5f, 3, -1));
    // The turns above are written before the step, so the physics has to pick up the new rotation
    // in this very frame. What is folded in below is the state after it.
    t.w.step(step);
    for (const flier& f : fliers) {
      print.add(f.o->position());
      print.add(f.o->rotation());
      // Down onto it and across its wing.
      for (vec3 from : {f.o->position() + vec3(0.3f, 12, 0.2f), f.o->position() + vec3(-9, -1.4f, 0.5f)})
        if (auto hit = ray(from, f.o->position() - from, 30)) {
          ++print.hits;
          print.add(static_cast<std::uint32_t>(hit->object->serial()));
          print.add(hit->distance);
          print.add(hit->point);
          print.add(hit->normal);
        }
    }
    print.add(crate->position());
    print.add(crate->rotation());
    for (const flier& f : fliers) {
      // The cast holds because the physics uses Bullet's dynamic tree broadphase, whose proxies
      // are of this type.
      auto* proxy = static_cast<const btDbvtProxy*>(
          f.o->get_component<rigid_body>()->impl->body->getBroadphaseHandle());
      print.add(proxy->m_aabbMin);
      print.add(proxy->m_aabbMax);
      // The tree's leaf can be larger than the proxy's own box, as Bullet adds a margin and
      // stretches it along the motion. Both are folded in, so a change in when a leaf is refreshed
      // shows even if no contact changes.
      print.add(proxy->leaf->volume.Mins());
      print.add(proxy->leaf->volume.Maxs());
      print.add(static_cast<std::uint32_t>(proxy->stage));
    }
  }
  // At most 300 * 12 * 2 = 7200 rays are cast. These minimums show that the scene stayed busy and
  // that the hash does not come from an empty run.
  EXPECT_GT(print.contacts, 1000);
  EXPECT_GT(print.hits, 5000);
  // One number stands for the whole run. One more random draw, another order of creation or
  // folding, or a single float rounded differently changes it, and the new value is printed in
  // hex.
  EXPECT_EQ(print.value(), 0x9f8f1b1b1d6bbd95u) << std::hex << print.value();
}

TEST_F(physics_test, hills_are_smooth_bumps_fixed_by_the_seed) {
  // The battle's land: 1000 x 1000 around the origin.
  auto land = [&](int seed) {
    scene_object stored("land", nullptr);
    auto* ground = stored.add_component<terrain>();
    ground->columns = ground->rows = 101;
    ground->cell_size = 10;
    ground->hills = 30;
    ground->seed = seed;
    // The template's own heights stay empty: the hills are made in the copy, which lives in the
    // fixture's world and so outlasts this lambda.
    return t.w.instantiate(stored)->get_component<terrain>();
  };
  terrain* a = land(7);
  terrain* b = land(7);
  terrain* c = land(8);
  EXPECT_EQ(a->heights, b->heights);
  EXPECT_NE(a->heights, c->heights);
  // Hills only add to a flat base of 0, so the lowest point stays exactly there as long as some
  // cell is out of reach of them all.
  EXPECT_EQ(a->min_height(), 0);
  EXPECT_GT(a->max_height(), 20);
  int low = 0;
  for (float h : a->heights) low += h < 60;
  // The comparison adds 0 or 1 per cell. Of 101 * 101 = 10201 cells more than 9180 must lie below
  // 60, so overlapping hills may pile up in few places only.
  EXPECT_GT(low, static_cast<int>(a->heights.size() * 9 / 10));
}

}  // namespace
}  // namespace af

namespace af {
namespace {

// A grid and the hills to put on it. The hill height is left at the terrain's default, which the
// test reads from the template.
struct hills_case {
  const char* name;
  int columns, rows;
  float cell_size;
  int hills;
  int seed;
};

void PrintTo(const hills_case& c, std::ostream* os) { *os << c.name; }

class terrain_hills : public ::testing::TestWithParam<hills_case> {};

// Every cell holds, bit for bit, the sum over all hills in their order of (1 - d²/r²)² inside
// each radius: hills at the edges, hills wider than a narrow strip and tiny cells included.
TEST_P(terrain_hills, every_cell_sums_every_hill_that_reaches_it) {
  const hills_case& c = GetParam();
  test_world tw;
  scene_object stored("land", nullptr);
  auto* ground = stored.add_component<terrain>();
  ground->columns = c.columns;
  ground->rows = c.rows;
  ground->cell_size = c.cell_size;
  ground->hills = c.hills;
  ground->seed = c.seed;
  const terrain* made = tw.w.instantiate(stored)->get_component<terrain>();

  std::vector<float> expected(static_cast<std::size_t>(c.columns) * c.rows, 0);
  // Seeded like the terrain and drawn from in the same order: x, z, radius, height. A draw added
  // or moved on one side alone shifts each hill that follows.
  random_source rnd(static_cast<std::uint64_t>(c.seed));
  const float half_x = (c.columns - 1) * c.cell_size * 0.5f;
  const float half_z = (c.rows - 1) * c.cell_size * 0.5f;
  // The shorter side sets the scale of the hills. On the 1000 by 1000 land the radii run from 40
  // to 160, and on the strip that is 2 wide from 0.08 to 0.32.
  const float side = 2 * std::min(half_x, half_z);
  for (int k = 0; k < c.hills; ++k) {
    const float cx = rnd.range(-half_x, half_x);
    const float cz = rnd.range(-half_z, half_z);
    const float radius = side * rnd.range(0.04f, 0.16f);
    const float height = ground->hill_height * rnd.range(0.3f, 1.0f);
    for (int j = 0; j < c.rows; ++j)
      for (int i = 0; i < c.columns; ++i) {
        const float dx = i * c.cell_size - half_x - cx, dz = j * c.cell_size - half_z - cz;
        const float t = (dx * dx + dz * dz) / (radius * radius);
        // At half the radius t is 0.25 and the hill adds 0.75², about 0.56 of its height. Float
        // sums depend on their order and grouping, so the hills must be added one after another
        // and the product formed just like this for the bits to agree.
        if (t < 1) expected[j * c.columns + i] += height * (1 - t) * (1 - t);
      }
  }
  ASSERT_EQ(made->heights.size(), expected.size());
  // Stops at the first differing cell and names its column and row, instead of reporting thousands
  // of cells after one wrong hill.
  for (std::size_t n = 0; n < expected.size(); ++n)
    ASSERT_EQ(bit_cast<std::uint32_t>(made->heights[n]), bit_cast<std::uint32_t>(expected[n]))
        << "cell " << n % c.columns << ", " << n / c.columns;
}

// The grids go from 4 cells to 10201, with uneven sides in two of them, which would expose rows
// and columns that were swapped. A name becomes part of the test's name, so it is kept to letters
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    grids, terrain_hills,
    ::testing::Values(hills_case{"battle_land", 101, 101, 10, 14, 7},
                      hills_case{"many_hills", 65, 65, 3, 64, 11},
                      hills_case{"narrow_strip", 3, 400, 1, 20, 5},
                      hills_case{"tiny_cells", 40, 30, 0.01f, 30, 2},
                      hills_case{"smallest_grid", 2, 2, 10, 5, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af
