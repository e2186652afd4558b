#pragma once
// Two sides and still aircraft for the weapons to shoot at; physics on, for the rays and the
// missiles' triggers. Everything faces +z.
#include <memory>
#include <string>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/physics/physics.h"
#include "platform/core/scene_object.h"
#include "test_world.h"

namespace af {

class weapon_range : public test_world {
 public:
  static constexpr float aircraft_radius = 2;
  static constexpr int full_hp = 1000;

  weapon_range() {
    w.add_system(std::make_unique<physics_world>());
    own_side = w.create_object("own_side");
    other_side = w.create_object("other_side");
  }

  // Held in place by its flight model; `computer` gives it an enabled ai_sys (the side that
  // missiles of the player damage).
  plane_info& aircraft(scene_object* side, vec3 position, bool computer = true,
                       float radius = aircraft_radius) {
    scene_object* a = w.create_object("aircraft", side);
    a->set_tag("Player");
    a->set_position(position);
    a->add_component<rigid_body>();
    a->add_component<collider>()->radius = radius;
    auto* flight = a->add_component<plane_sys>();
    flight->stop = true;
    auto* info = a->add_component<plane_info>();
    info->max_hp = full_hp;
    info->plane_sys = flight;
    if (computer) info->ai_sys = a->add_component<ai_sys>();
    return *info;
  }

  // A plain carrier for a weapon: no collider, no flight model.
  scene_object& mount(scene_object* side, vec3 position = vec3(0)) {
    scene_object* m = w.create_object("mount", side);
    m->set_position(position);
    return *m;
  }

  // A solid thing that is no aircraft.
  scene_object& obstacle(vec3 position, float radius, std::string tag) {
    scene_object* o = w.create_object("obstacle");
    o->set_tag(std::move(tag));
    o->set_position(position);
    o->add_component<collider>()->radius = radius;
    return *o;
  }

  static int damage_taken(const plane_info& p) { return p.max_hp - p.plane_hp; }

  scene_object* own_side;
  scene_object* other_side;
};

}  // namespace af
