#pragma once
// The flight model of every aircraft: steering, boost with its energy budget, the cobra
// manoeuvre (yanjingshe), the crash dive, and the one entry point for firing the weapons.
// Pilots (the player's controls, ai_sys) only write the command fields.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace af {

class rigid_body;
class audio_source;

class machinegun_sys;
class sniper_sys;
class shootgun_sys;
class missile_con;
class plane_info;

class plane_sys : public typed_component<plane_sys> {
 public:
  static constexpr const char* type_name = "plane_sys";
  // The visible body's local pitch at rest; weapons fire only from here.
  static constexpr float body_rest_pitch = 80.0f;

  float machinegun_damage = 0;
  float shootgun_damage = 0;
  float sniper_damage = 0;
  float missile_damage = 0;
  int missile_count = 0;
  float plane_speed = 0;
  float plane_rot = 0;
  float max_upangle = 0;
  float plane_enegy_max = 0;
  float plane_enegy_speed = 0;
  float plane_enegy = 0;
  bool plane_out_enegy = false;
  ref<af::machinegun_sys> machinegun_sys;
  ref<af::sniper_sys> sniper_sys;
  ref<af::shootgun_sys> shootgun_sys;
  ref<af::missile_con> missile_con;
  object_ref plane_body;
  ref<af::plane_info> plane_info;
  vec2 move_dir{0, 0};
  vec2 fly_dir{0, 0};
  bool crash = false;
  float been_hit = 0;
  bool addspeed = false;
  float addspeed_time = 0;
  float plane_addspeed = 0;
  float machinegun_firetime = 0;
  float yanjingshe_time = 0;
  float down_speed = 0;
  bool stop = false;

  static void describe(describer<plane_sys>& d);
  void start() override;
  void update() override;
  void late_update() override;

  void setup_main_player();
  void plane_move(vec3 velocity);
  void do_yanjingshe(float time_in);
  void do_addspeed(float time_long);
  void sniper_fire();
  void shootgun_fire();
  void missile_fire(bool isplayer);
  void sniper_rpc();
  void shootgun_RPC();

  // Local x Euler angle of plane_body (the rest pitch when there is no body).
  float body_pitch() const;
  // Body at its rest pitch (no cobra under way): weapons may fire, a cobra may start.
  bool body_at_rest() const;

 private:
  ref<rigid_body> body_;  // found on first use; velocity goes there every frame
  ref<audio_source> engine_sound_;  // plane_body's, found on first use
  void hand_over_damage();
  void crash_dive(float dt, float& jolt_amplitude, float& jolt_gain);
  void steer(float dt);
  void bank_step(vec3& euler, float dt) const;
  void write_under_climb_limit(vec3 e);
  bool hold_under_climb_limit(vec3& euler) const;
  void hit_jolt(float dt, float amplitude, float gain);
  void boost(float dt);
  void engine_sound();
  void body_pitch_and_lift(float dt);
  void energy(float dt);
  void feed_machinegun(float dt);
  void set_body_pitch(float pitch);
};

}  // namespace af
