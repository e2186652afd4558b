/*
 * Keeps an aircraft's hit points and takes it from damage through the crash to its removal.
 * gotdamage only lowers the hit points and shows the hit; the repeating check_state finds out what
 * follows, so a crash starts at the next check and not at the hit itself. Three flags mark the
 * progress: plane_sys->crash for a crash under way, client_dead for the final explosion shown,
 * dead for removal. plane_sys must be set, as the checks and hits use it untested.
 */
#include "battle/aircraft/plane_info.h"

#include "battle/ai/ai_sys.h"
#include "battle/ai/target_board.h"
#include "battle/aircraft/explosion_manager.h"
#include "battle/aircraft/missile.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/flow/ingame_ui.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "presentation/cam_sys.h"

namespace af {

namespace {
constexpr float first_check_delay = 0.5f;
constexpr float check_interval = 0.2f;

constexpr const char* living_tag = "Player";
constexpr const char* wreck_tag = "dead_plane";
constexpr const char* ground_tag = "ground";
constexpr const char* missile_tag = "missile";
constexpr const char* ground_attacker = "ground";
constexpr const char* missile_attacker = "no";

constexpr int weapon_machinegun = 0;
constexpr int weapon_shootgun = 1;
constexpr int weapon_sniper = 2;
constexpr int weapon_missile_or_ground = 3;

constexpr float hit_jolt_seconds = 0.1f;
constexpr float shot_down_jolt_seconds = 0.07f;
constexpr int sniper_hit_trails = 3;
constexpr int crash_trails = 7;
constexpr int removal_trails = 12;

// Ground scrape damage per hit point and second: the player's aircraft suffers far more.
constexpr float ground_damage_computer = 0.1f;
constexpr float ground_damage_player = 4.0f;

constexpr float ground_ray_length = 500;
constexpr float ground_removal_distance = 3;
constexpr float area_bottom = -50;
constexpr float area_top = 500;
constexpr float area_half_width = 500;
constexpr float wreck_seconds = 5;

// One stretch of health and its smoke. With max_hp at 100, 60 hit points give an emission of 5 to
// 6, 30 give 10 to 16, and 10 give 15 to 25.
struct smoke_band {
  float above;  // fraction of max_hp the hit points must exceed
  float min_emission;
  float max_emission;
};
// Strongest first; above 0.7 of max_hp there is no damage smoke.
constexpr smoke_band smoke_bands[] = {{0.5f, 5, 6}, {0.2f, 10, 16}, {0.0f, 15, 25}};
constexpr float smoke_free_above = 0.7f;

// This and the helpers below accept an empty handle or an object without the component, so callers
// can treat smoke and sound as optional.
particle_emitter* emitter_of(const object_ref& o) {
  return o ? o->get_component<particle_emitter>() : nullptr;
}
audio_source* sound_of(const object_ref& o) {
  return o ? o->get_component<audio_source>() : nullptr;
}
bool emitting(const object_ref& o) {
  particle_emitter* e = emitter_of(o);
  return e && e->emitting();
}
void set_emitting(const object_ref& o, bool on) {
  if (particle_emitter* e = emitter_of(o)) e->set_emitting(on);
}
bool outside_battle_area(vec3 p) {
  return p.y < area_bottom || p.y > area_top || p.x > area_half_width || p.x < -area_half_width ||
         p.z > area_half_width || p.z < -area_half_width;
}
}  // namespace

void plane_info::describe(describer<plane_info>& d) {
  d.field("max_hp", &plane_info::max_hp, between(0, plane_info::max_hit_points))
      .field("explosion_small", &plane_info::explosion_small)
      .field("smork_hurt", &plane_info::smork_hurt)
      .field("smork_dead", &plane_info::smork_dead)
      .field("gun_hit_audio", &plane_info::gun_hit_audio)
      .field("ai_sys", &plane_info::ai_sys)
      .field("plane_sys", &plane_info::plane_sys)
      .field("cam_sys", &plane_info::cam_sys)
      .field("plane_hp", &plane_info::plane_hp, between(0, plane_info::max_hit_points))
      .field("player_name", &plane_info::player_name)
      .field("enemy_name", &plane_info::enemy_name)
      .field("enemy_weapon", &plane_info::enemy_weapon)
      .field("dead", &plane_info::dead)
      .field("dead_time", &plane_info::dead_time, between(0, 3600))
      .field("client_dead", &plane_info::client_dead)
      .field("explosion_manager", &plane_info::explosion_manager)
      .method(check_state_method, &plane_info::check_state)
      .method("go_dead", &plane_info::go_dead);
}

void plane_info::start() {
  plane_hp = max_hp;
  dead = false;
  client_dead = false;
  // Without a tagged object the handle stays as it is, and the effects that need it are skipped
  // when it is empty.
  if (scene_object* explo = world().find_with_tag("explo"))
    explosion_manager = explo->get_component<af::explosion_manager>();
  if (scene_object* main_camera = world().find_with_tag(camera::main_tag))
    cam_sys = main_camera->get_component<af::cam_sys>();
  // The death smoke must survive while its emission is off.
  if (particle_emitter* smoke = emitter_of(smork_dead)) smoke->set_autodestruct(false);
  invoke_repeating(check_state_method, first_check_delay, check_interval);
}

bool plane_info::ai_enabled() const { return ai_sys && ai_sys->enabled(); }

void plane_info::set_ai_action(int action) {
  if (ai_sys) ai_sys->action = action;
}

void plane_info::gotdamage(int damage_in, std::string enemy_name_in, int enemy_weapon_in) {
  // Hits on an aircraft already shot down are dropped, so enemy_name and enemy_weapon keep naming
  // the hit that brought it down.
  if (plane_hp <= 0) return;
  plane_hp -= damage_in;
  enemy_name = std::move(enemy_name_in);
  enemy_weapon = enemy_weapon_in;
  vec3 pos = object().position();
  switch (enemy_weapon) {
    case weapon_machinegun:
    case weapon_shootgun:
      set_emitting(smork_hurt, true);
      if (particle_emitter* burst = emitter_of(explosion_small)) burst->burst();
      play_hit_sound();
      break;
    case weapon_sniper:
      set_emitting(smork_hurt, true);
      if (explosion_manager) explosion_manager->sniper_effect(pos, sniper_hit_trails);
      break;
    case weapon_missile_or_ground:
      set_emitting(smork_hurt, true);
      play_hit_sound();
      break;
    default:
      break;
  }
  // Sets the jolt time rather than adding to it, so rapid hits renew the shaking without piling it
  // up.
  plane_sys->been_hit = hit_jolt_seconds;
  if (ai_enabled()) ai_sys->run_away();
}

void plane_info::play_hit_sound() {
  if (gun_hit_audio.empty()) return;
  int pick = world().random.range(0, static_cast<int>(gun_hit_audio.size()));
  world().audio.play_clip_at_point(gun_hit_audio[pick], object().position());
}

// plane_hp is an integer, so a pass runs either keep_alive or shot_down, not both. The smoke is
// set before shot_down, which lets begin_crash have the last word and turn the damage smoke off.
void plane_info::check_state() {
  if (plane_hp > 0) keep_alive();
  switch_off_state();
  damage_smoke();
  if (plane_hp < 1) shot_down();
}

// Runs on every check with hit points left, so it also takes back a crash if hit points are
// restored: death smoke off, normal steering on, living tag back. The board is told only when the
// tag really changes.
void plane_info::keep_alive() {
  client_dead = false;
  stop_death_smoke();
  plane_sys->crash = false;
  if (object().tag() != living_tag) {
    object().set_tag(living_tag);
    target_board::note_change(world());
  }
}

void plane_info::stop_death_smoke() {
  if (!emitting(smork_dead)) return;
  if (audio_source* sound = sound_of(smork_dead)) sound->set_enabled(false);
  set_emitting(smork_dead, false);
}

// The enabled flag of plane_sys serves as the memory of the last state, so the collider and the
// visible body are switched only when dead has changed, not on every check.
void plane_info::switch_off_state() {
  auto* own_collider = get_component<collider>();
  if (dead) {
    if (plane_sys->enabled()) {
      plane_sys->set_enabled(false);
      if (own_collider) own_collider->set_enabled(false);
      if (plane_sys->plane_body) plane_sys->plane_body->set_active(false);
    }
    stop_death_smoke();
  } else if (!plane_sys->enabled()) {
    plane_sys->set_enabled(true);
    if (own_collider) own_collider->set_enabled(true);
    if (plane_sys->plane_body) plane_sys->plane_body->set_active(true);
  }
}

void plane_info::damage_smoke() {
  particle_emitter* smoke = emitter_of(smork_hurt);
  if (!smoke) return;
  float h = static_cast<float>(plane_hp);
  float m = static_cast<float>(max_hp);
  if (h > smoke_free_above * m) {
    smoke->set_emitting(false);
    return;
  }
  // The first band whose threshold is exceeded wins, so the order of the table matters. At zero
  // hit points none matches and the emission stays as it was until begin_crash stops it.
  for (const smoke_band& band : smoke_bands) {
    if (h > band.above * m) {
      smoke->set_emitting(true);
      // Comparing the minimum alone is enough because it differs in every band; a new band needs
      // its own minimum too.
      if (smoke->min_emission != band.min_emission) {
        smoke->min_emission = band.min_emission;
        smoke->max_emission = band.max_emission;
      }
      return;
    }
  }
}

// The first check without hit points begins the crash; the later ones wait for a reason to remove
// the wreck.
void plane_info::shot_down() {
  set_ai_action(af::ai_sys::dead);
  if (!plane_sys->crash)
    begin_crash();
  else
    check_removal();
}

void plane_info::begin_crash() {
  // Missile launchers list their targets by the living tag, so salvos started from now on pass
  // over the wreck. A salvo already running still has it in its list.
  object().set_tag(wreck_tag);
  target_board::note_change(world());
  plane_sys->been_hit = shot_down_jolt_seconds;
  if (explosion_manager) explosion_manager->dead_effect(object().position(), crash_trails);
  if (!emitting(smork_dead)) {
    set_emitting(smork_dead, true);
    if (audio_source* sound = sound_of(smork_dead)) sound->set_enabled(true);
  }
  set_emitting(smork_hurt, false);
  // Here dead_time is a moment on the clock, not a duration: a crash begun at 20 is removed by the
  // first check from 25 on, if nothing ends it sooner.
  dead_time = world().time.time();
  // Switches plane_sys from steering to the dive, and keeps shot_down from coming here again, so
  // the kill below is counted once.
  plane_sys->crash = true;
  if (ai_enabled())
    ingame_ui::enemy_killed += 1;
  else
    ingame_ui::player_dead = true;
}

// Three reasons end a crash: ground close ahead of the nose, leaving the battle area, or time
// running out. Each test looks at dead first, so go_dead is called at most once in a pass.
void plane_info::check_removal() {
  scene_object& o = object();
  if (!dead && world().physics) {
    auto hit = world().physics->raycast(o.position(), o.forward(), ground_ray_length);
    if (hit && hit->tag() == ground_tag && hit->distance < ground_removal_distance) go_dead();
  }
  if (!dead && outside_battle_area(o.position())) go_dead();
  if (!dead && world().time.time() - dead_time >= wreck_seconds) go_dead();
}

void plane_info::go_dead() {
  if (audio_source* sound = sound_of(smork_dead)) sound->set_enabled(false);
  set_emitting(smork_dead, false);
  // go_dead can also be called by name, so this flag keeps a repeated call from showing the
  // explosion again.
  if (!client_dead) {
    if (explosion_manager) explosion_manager->dead_effect(object().position(), removal_trails);
    client_dead = true;
  }
  dead = true;
  set_ai_action(af::ai_sys::manoeuvre);
  // The smoke left in the air fades on its own, away from the wreck.
  if (particle_emitter* smoke = emitter_of(smork_dead)) {
    // Reverses the setting made in start, which kept the emitter from removing itself while the
    // aircraft was alive and not smoking. It must leave its parent before the aircraft is
    // destroyed below.
    smoke->set_autodestruct(true);
    smoke->set_emitting(false);
    smork_dead->set_parent(nullptr);
  }
  world().destroy(&object());
}

void plane_info::on_contact_stay(const contact& c) {
  if (!c.other_object || c.other_object->tag() != ground_tag) return;
  // Scraping the ground throws the aircraft up: plane_sys takes down_speed off the forward speed
  // and adds it, enlarged, along the up axis, then lets it fade once contact ends.
  plane_sys->plane_addspeed = 0;
  plane_sys->down_speed = plane_sys->plane_speed;
  bool computer = ai_enabled();
  // The loss follows the length of the contact step. With max_hp at 1000 and a step of 0.02
  // seconds the player loses about 80 hit points, a computer pilot about 2.
  float k = computer ? ground_damage_computer : ground_damage_player;
  gotdamage(static_cast<int>(k * (static_cast<float>(max_hp) * c.dt)), ground_attacker,
            weapon_missile_or_ground);
  // Comes after gotdamage, which calls run_away, so that climbing is the last order the pilot
  // gets.
  if (computer) {
    ai_sys->go_higher();
    ai_sys->action = af::ai_sys::pull_up;
  }
}

void plane_info::on_trigger_enter(collider& other) {
  scene_object& o = other.object();
  if (o.tag() != missile_tag) return;
  auto* m = o.get_component<missile>();
  // A missile hurts only the other side: the player's missiles pass through to aircraft flown by
  // the computer, and a computer's missiles to those that are not. On a mismatch the missile flies
  // on undamaged.
  if (!m || m->isplayer != ai_enabled()) return;
  gotdamage(m->damage, missile_attacker, weapon_missile_or_ground);
  if (explosion_manager) explosion_manager->do_explosion_missile(object().position());
  world().destroy(&o);
}

}  // namespace af
