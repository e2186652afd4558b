#pragma once
// The battle's main camera: it reads the player's touches, keys and game pad into the
// followed aircraft's plane_sys (steering, boost, cobra, trigger, weapon shots), lays out and
// tints the six overlay buttons, switches between normal flight and sniper mode, and rides
// behind the followed aircraft with a lens that follows the flight state.
//
// Whoever sets `player` sets `plane_sys` and `ai_sys` with it (the battle HUD, findplayer).
// `guilayer` is the object that holds the overlay buttons: switching it off hides them all.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/input/input_service.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace af {

class plane_sys;
class ai_sys;
class camera;
class ui_image;

class cam_sys : public typed_component<cam_sys> {
 public:
  static constexpr const char* type_name = "cam_sys";
  static constexpr const char* findplayer_method = "findplayer";

  object_ref guilayer;
  std::string playertag;
  object_ref player;
  std::vector<object_ref> all_player;
  vec3 cam_pos{0};
  vec3 cam_look{0};
  float cam_dis = 0;
  float cam_height = 0;
  vec2 move_org{0};
  vec2 move_dir{0};
  bool addspeed = false;
  ref<af::plane_sys> plane_sys;
  object_ref wind;
  object_ref sniper_button;
  object_ref sniper_cancel_button;
  object_ref sniper_fire_button;
  object_ref viewback_button;
  bool viewback = false;
  bool sniper_mode = false;
  object_ref fire_button;
  bool fire = false;
  ref<af::ai_sys> ai_sys;
  float touch_range = 0;
  float first_touch_time = 0;
  bool same_button = false;
  float follow_speed = 0;
  object_ref shootgun_button;
  float look_dis = 0;

  static void describe(describer<cam_sys>& d);
  void start() override;
  void update() override;
  void late_update() override;

  // Chooses the aircraft to follow after `time_in` seconds: the human-flown one while there
  // is one, else a random living aircraft. Start it as a routine owned by this component:
  // start_routine(findplayer(0)).
  routine findplayer(float time_in);

 private:
  enum class button_hit { none, fire, sniper, shootgun, missile };

  void lay_out_buttons();
  bool computer_flown() const;

  void touch_pass();
  void right_half_touch(const touch& t);
  void touch_began_on_button(button_hit hit);
  bool boost_tap();
  void left_half_touch(const touch& t);
  void idle_reset();
  void keys_and_buttons();
  void sniper_key();
  bool sniper_key_shot();
  void boost_key_tap();
  void feed_plane();

  void sniper_exit();
  void sniper_enter_by_touch();
  void show_weapon_buttons();
  void boost_hold();
  bool sniper_entry_test() const;
  button_hit hit_button(vec2 p) const;
  void idle_tint_all();
  void press_tint(const object_ref& button);

  void ease_lens(float target, float t);
  void lens_step();
  void computer_flown_lens();
  void crash_lens();
  void hit_shake_step(float dt);
  void set_wind(bool on);

  void choose_player();
  void size_chase();
  camera* lens() const;
};

}  // namespace af
