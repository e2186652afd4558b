#pragma once
// Aircraft built in code for tests: the root with its body, collider, flight model, health and
// pilot AI, and the children the health component drives. Shared by the aircraft, weapon and
// AI tests; weapons are added by the tests that need them.
#include <memory>
#include <string>
#include <vector>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/explosion_manager.h"
#include "battle/aircraft/plane_info.h"
#include "battle/aircraft/plane_sys.h"
#include "platform/audio/audio_source.h"
#include "platform/render/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

struct aircraft_options {
  bool computer = false;  // ai_sys enabled: a computer pilot
  int max_hp = 100;
  float plane_speed = 20;
  float plane_rot = 60;
  float max_upangle = 40;
  float plane_enegy_max = 5;
  vec3 position{0, 100, 0};
  scene_object* parent = nullptr;  // the side's root; none: the aircraft is its own side
};

struct aircraft {
  scene_object* root = nullptr;
  scene_object* body = nullptr;  // plane_body, at its rest pitch of 80
  plane_sys* flight = nullptr;
  plane_info* health = nullptr;
  ai_sys* ai = nullptr;
  rigid_body* rb = nullptr;
  collider* hull = nullptr;
  particle_emitter* hurt_smoke = nullptr;
  particle_emitter* dead_smoke = nullptr;
  audio_source* dead_sound = nullptr;
  particle_emitter* hit_burst = nullptr;
};

inline particle_emitter* add_quiet_emitter(scene_object& o) {
  auto* e = o.add_component<particle_emitter>();
  e->set_emitting(false);
  return e;
}

// Components start with the first step after this.
inline aircraft build_aircraft(world& w, const aircraft_options& opt = {}) {
  aircraft a;
  a.root = w.create_object("aircraft", opt.parent);
  a.root->set_tag("Player");
  a.root->set_position(opt.position);
  a.rb = a.root->add_component<rigid_body>();
  a.rb->use_gravity = false;
  a.hull = a.root->add_component<collider>();
  a.hull->radius = 1;
  a.flight = a.root->add_component<plane_sys>();
  a.health = a.root->add_component<plane_info>();
  a.ai = a.root->add_component<ai_sys>();
  a.ai->set_enabled(opt.computer);

  a.body = w.create_object("plane_body", a.root);
  a.body->set_local_euler_angles({plane_sys::body_rest_pitch, 0, 0});
  a.body->add_component<audio_source>()->clip = "engine";

  scene_object* hurt = w.create_object("smork_hurt", a.root);
  a.hurt_smoke = add_quiet_emitter(*hurt);
  scene_object* dead = w.create_object("smork_dead", a.root);
  a.dead_smoke = add_quiet_emitter(*dead);
  a.dead_sound = dead->add_component<audio_source>();
  a.dead_sound->clip = "burning";
  a.dead_sound->loop = true;
  a.dead_sound->set_enabled(false);
  scene_object* burst = w.create_object("explosion_small", a.root);
  a.hit_burst = add_quiet_emitter(*burst);

  plane_sys& f = *a.flight;
  f.plane_speed = opt.plane_speed;
  f.plane_rot = opt.plane_rot;
  f.max_upangle = opt.max_upangle;
  f.plane_enegy_max = opt.plane_enegy_max;
  f.plane_body = a.body;
  f.plane_info = a.health;

  plane_info& h = *a.health;
  h.max_hp = opt.max_hp;
  h.explosion_small = burst;
  h.smork_hurt = hurt;
  h.smork_dead = dead;
  h.gun_hit_audio = {"hit_0", "hit_1"};
  h.ai_sys = a.ai;
  h.plane_sys = a.flight;

  a.ai->plane_sys = a.flight;
  return a;
}

// The battle's effects object with every effect template an empty inactive child named after
// its field, so the copies it makes can be counted by name and never go away by themselves.
inline explosion_manager* build_explo(world& w) {
  scene_object* explo = w.create_object("explo");
  explo->set_tag("explo");
  auto* m = explo->add_component<explosion_manager>();
  auto effect = [&](const char* name) {
    scene_object* e = w.create_object(name, explo);
    e->set_active(false);
    return object_ref(e);
  };
  m->explosion_big = effect("explosion_big");
  m->explosion_mid = effect("explosion_mid");
  m->explosion_small = effect("explosion_small");
  m->explosion_missile = effect("explosion_missile");
  m->smoke_big = effect("smoke_big");
  m->smoke_trail = effect("smoke_trail");
  m->spark = effect("spark");
  return m;
}

// Active top-level objects of that name: copies made by the effects object.
inline int count_roots_named(const world& w, const std::string& name) {
  int n = 0;
  for (scene_object* r : w.roots())
    if (!r->destroyed() && r->active_self() && r->name() == name) ++n;
  return n;
}

inline void add_physics(world& w) { w.add_system(std::make_unique<physics_world>()); }

// Every aircraft template the game ships.
inline std::vector<std::string> aircraft_template_names() {
  std::vector<std::string> out;
  for (int i = 0; i < 6; ++i) out.push_back("player_" + std::to_string(i));
  for (int i = 0; i < 10; ++i) out.push_back("enemy_" + std::to_string(i));
  for (int i = 0; i < 6; ++i) out.push_back("boss_" + std::to_string(i));
  return out;
}

}  // namespace af
