/*
 * Turns touches, keys and joystick buttons into orders for the followed aircraft, and moves the
 * camera that chases it. Each frame update gathers input into flags such as fire and addspeed,
 * hands them to plane_sys and eases the field of view; late_update then places the camera.
 * findplayer chooses the aircraft and refreshes player, plane_sys and ai_sys together, and the
 * other steps rely on these agreeing. sniper_mode changes what the same press does, and a
 * computer-flown aircraft gets no input from here.
 */
#include "presentation/cam_sys.h"

#include <string_view>

#include "battle/ai/ai_sys.h"
#include "battle/aircraft/plane_sys.h"
#include "battle/aircraft/sniper_sys.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/ui_image.h"

namespace af {

namespace {
constexpr float listener_volume = 0.35f;

// Screens at least this tall get the smaller stick range and buttons.
constexpr int tall_screen = 500;
constexpr int tall_range_divisor = 8;
constexpr int tall_button_divisor = 6;
constexpr int short_range_divisor = 5;
constexpr int short_button_divisor = 4;

constexpr vec4 idle_tint{0.5f, 0.5f, 0.5f, 0.5f};
constexpr vec4 pressed_tint{0.3f, 0.3f, 0.3f, 0.5f};

constexpr float double_tap_seconds = 0.3f;
constexpr float hold_seconds = 0.2f;  // outlasts a frame, whatever the update order
constexpr float cobra_seconds = 1;
constexpr float stick_drift_rate = 0.5f;
constexpr float sniper_steering = 0.2f;

constexpr int sniper_joystick_button = 0;
constexpr int gun_joystick_button = 1;
constexpr int shot_joystick_button = 3;  // shotgun and missile at once
constexpr int boost_joystick_button = 7;

constexpr float normal_fov = 60;
constexpr float boost_fov = 90;
constexpr float sniper_fov = 30;
constexpr float computer_fov = 70;
// Below this a narrow view snaps back to normal; above it a wide one returns slowly.
constexpr float snap_back_fov = 60.5f;
constexpr float snap_back_rate = 15;
constexpr float sniper_zoom_rate = 5;
constexpr float boost_widen_rate = 2;
constexpr float hit_shake = 27.1f;

constexpr float look_ahead = 300;
constexpr float viewback_distance_factor = 1.1f;
constexpr float viewback_extra_distance = 3;

constexpr const char* living_tag = "Player";

bool pressed(const input_service& in, std::string_view key, int button) {
  return in.get_key_down(key) || in.get_joystick_button_down(button);
}
bool held(const input_service& in, std::string_view key, int button) {
  return in.get_key(key) || in.get_joystick_button(button);
}
bool released(const input_service& in, std::string_view key, int button) {
  return in.get_key_up(key) || in.get_joystick_button_up(button);
}

// Gives null for a missing object as well as for one without an image, so the helpers below skip
// buttons that a scene leaves out.
ui_image* image_of(const object_ref& o) { return o ? o->get_component<ui_image>() : nullptr; }
void show(const object_ref& o, bool on) {
  if (o) o->set_active(on);
}
bool hits(const object_ref& button, vec2 p) {
  ui_image* image = image_of(button);
  return image && image->hit_test(p);
}
// Laid out from the real screen's size, so in its pixels.
void set_rect(const object_ref& button, vec4 rect) {
  if (ui_image* image = image_of(button)) {
    image->rect = rect;
    image->screen_pixels = true;
  }
}
// A button without an image gives an all-zero rectangle.
vec4 rect_of(const object_ref& button) {
  ui_image* image = image_of(button);
  return image ? image->rect : vec4(0);
}
vec2 lerp(vec2 a, vec2 b, float t) { return vec2(af::lerp(a.x, b.x, t), af::lerp(a.y, b.y, t)); }
}  // namespace

void cam_sys::describe(describer<cam_sys>& d) {
  d.field("guilayer", &cam_sys::guilayer)
      .field("playertag", &cam_sys::playertag)
      .field("player", &cam_sys::player)
      .field("all_player", &cam_sys::all_player)
      .field("cam_pos", &cam_sys::cam_pos)
      .field("cam_look", &cam_sys::cam_look)
      .field("cam_dis", &cam_sys::cam_dis, between(0, 1000))
      .field("cam_height", &cam_sys::cam_height)
      .field("move_org", &cam_sys::move_org)
      .field("move_dir", &cam_sys::move_dir)
      .field("addspeed", &cam_sys::addspeed)
      .field("plane_sys", &cam_sys::plane_sys)
      .field("wind", &cam_sys::wind)
      .field("sniper_button", &cam_sys::sniper_button)
      .field("sniper_cancel_button", &cam_sys::sniper_cancel_button)
      .field("sniper_fire_button", &cam_sys::sniper_fire_button)
      .field("viewback_button", &cam_sys::viewback_button)
      .field("viewback", &cam_sys::viewback)
      .field("sniper_mode", &cam_sys::sniper_mode)
      .field("fire_button", &cam_sys::fire_button)
      .field("fire", &cam_sys::fire)
      .field("ai_sys", &cam_sys::ai_sys)
      .field("touch_range", &cam_sys::touch_range, between(0, 10000))
      .field("first_touch_time", &cam_sys::first_touch_time, between(0, 3600))
      .field("same_button", &cam_sys::same_button)
      .field("follow_speed", &cam_sys::follow_speed, between(0, 1000))
      .field("shootgun_button", &cam_sys::shootgun_button)
      .field("look_dis", &cam_sys::look_dis, between(0, 1000))
      .method(findplayer_method, &cam_sys::findplayer);
}

// Puts the controls in their resting state, with the two sniper-only buttons hidden until
// sniper_enter_by_touch shows them.
void cam_sys::start() {
  world().audio.listener_volume = listener_volume;
  fire = false;
  sniper_mode = false;
  addspeed = false;
  move_org = vec2(0);
  move_dir = vec2(0);
  set_wind(false);
  same_button = false;
  show(sniper_fire_button, false);
  show(sniper_cancel_button, false);
  lay_out_buttons();
}

void cam_sys::lay_out_buttons() {
  const int h = world().input.screen_height();
  const bool tall = h >= tall_screen;
  // Whole-number division, in pixels: a height of 1080 gives a stick range of 135 and buttons of
  // 180, while a height of 320 gives 64 and 80.
  touch_range = static_cast<float>(h / (tall ? tall_range_divisor : short_range_divisor));
  const auto s = static_cast<float>(h / (tall ? tall_button_divisor : short_button_divisor));
  const auto w = static_cast<float>(world().input.screen_width());
  // Two columns are counted back from the right edge: on a 1920 by 1080 screen the fire button
  // starts at x = 1740 and the shotgun button at x = 1560.
  set_rect(fire_button, {w - s, 0, s, s});
  set_rect(sniper_button, {w - s, s, s, s});
  set_rect(shootgun_button, {w - 2 * s, 0, s, s});
  set_rect(viewback_button, {w - 2 * s, s, s, s});
  // These copy rectangles set just above, so they must follow them; hit_button relies on the pairs
  // coinciding.
  set_rect(sniper_fire_button, rect_of(fire_button));
  set_rect(sniper_cancel_button, rect_of(sniper_button));
}

// --- per-frame update: input, then the lens ---

void cam_sys::update() {
  // The steps below dereference plane_sys, so an aircraft without one is followed by late_update
  // but not steered.
  if (!player || !plane_sys) return;
  if (computer_flown()) {
    computer_flown_lens();
  } else if (!plane_sys->crash) {
    // The order matters: idle_reset clears what earlier frames left behind, the keys may then set
    // it again, and feed_plane passes the outcome on within the same frame.
    touch_pass();
    idle_reset();
    keys_and_buttons();
    feed_plane();
    lens_step();
  }
  // Stands apart from the branches above so that a crashed computer-flown aircraft gets the crash
  // lens too.
  if (plane_sys->crash) {
    addspeed = false;
    sniper_mode = false;
    crash_lens();
  }
}

// An aircraft with no ai_sys counts as flown by hand here, as does one whose ai_sys is switched
// off.
bool cam_sys::computer_flown() const { return ai_sys && ai_sys->enabled(); }

void cam_sys::touch_pass() {
  const int half_width = world().input.screen_width() / 2;
  for (const touch& t : world().input.touches()) {
    // The middle column belongs to the right half: on a screen 1280 wide, x = 640 goes to the
    // buttons and x = 639 to the stick.
    if (t.position.x >= static_cast<float>(half_width))
      right_half_touch(t);
    else
      left_half_touch(t);
  }
}

void cam_sys::right_half_touch(const touch& t) {
  if (t.phase == touch_phase::began) {
    // Clears the old tints before the new press is tinted, so only the latest button looks
    // pressed.
    idle_tint_all();
    touch_began_on_button(hit_button(t.position));
  }
  // A finger off the buttons holds the boost, also one that slid off a button.
  if (!(sniper_mode && viewback) && hit_button(t.position) == button_hit::none) boost_hold();
  // Follows boost_hold, which also runs on a finger's last frame; the other way round, the boost
  // flags would stay set after the finger lifts.
  if (t.phase == touch_phase::ended) {
    fire = false;
    addspeed = false;
    viewback = false;
    plane_sys->addspeed = false;
    idle_tint_all();
  }
}

void cam_sys::touch_began_on_button(button_hit hit) {
  switch (hit) {
    case button_hit::fire:
      // The shot goes first and then ends sniper mode, so each entry allows one shot.
      if (sniper_mode) {
        plane_sys->sniper_fire();
        sniper_exit();
        press_tint(sniper_fire_button);
      } else {
        fire = true;
        press_tint(fire_button);
      }
      break;
    case button_hit::sniper:
      if (sniper_mode) {
        sniper_exit();
        press_tint(sniper_cancel_button);
      } else {
        // The button is tinted even when the entry test refuses, so the press still gets an
        // answer.
        if (sniper_entry_test()) sniper_enter_by_touch();
        press_tint(sniper_button);
      }
      addspeed = false;
      break;
    case button_hit::shootgun:
      if (!sniper_mode) plane_sys->shootgun_fire();
      press_tint(shootgun_button);
      break;
    case button_hit::missile:
      if (!sniper_mode) plane_sys->missile_fire(true);
      press_tint(viewback_button);
      break;
    case button_hit::none:
      // boost_tap stands first in the condition because it must run on every such tap, in sniper
      // mode or not, to record the time. A double tap leaves sniper mode, and the next line then
      // boosts at once.
      if (boost_tap() && sniper_mode) sniper_exit();
      if (!sniper_mode) boost_hold();
      break;
  }
}

// Two taps within double_tap_seconds start the cobra; a slower one cancels a running cobra.
// Returns whether it was a double tap.
bool cam_sys::boost_tap() {
  const float now = world().time.time();
  const bool double_tap = now - first_touch_time < double_tap_seconds;
  if (double_tap)
    plane_sys->do_yanjingshe(cobra_seconds);
  else
    plane_sys->yanjingshe_time = 0;
  // Each tap becomes the reference for the next: taps at 10.0, 10.2 and 10.4 s make the second and
  // the third both count as double taps.
  first_touch_time = now;
  return double_tap;
}

void cam_sys::left_half_touch(const touch& t) {
  const vec2 p = t.position;
  if (t.phase == touch_phase::began) move_org = p;
  // The stick's centre creeps after the finger, by 1% of the gap in a 0.02 s frame, so a finger
  // held still slowly loses its deflection. On the first frame the centre is the finger's own
  // position and the deflection is zero.
  move_org = lerp(move_org, p, world().time.delta_time() * stick_drift_rate);
  move_dir = p - move_org;
  // Each axis is limited by itself, so after feed_plane divides by touch_range a full diagonal
  // reaches 1 on both axes.
  move_dir.x = clamp(move_dir.x, -touch_range, touch_range);
  move_dir.y = clamp(move_dir.y, -touch_range, touch_range);
  if (t.phase == touch_phase::ended) {
    move_org = vec2(0);
    move_dir = vec2(0);
  }
}

// Drops leftover fire, boost and stick state once no finger or key is down, which covers an input
// that went away without its release being seen.
void cam_sys::idle_reset() {
  const input_service& in = world().input;
  if (in.touch_count() > 0 || in.any_key()) return;
  fire = false;
  addspeed = false;
  move_org = vec2(0);
  move_dir = vec2(0);
}

void cam_sys::keys_and_buttons() {
  const input_service& in = world().input;
  if (pressed(in, "k", sniper_joystick_button)) sniper_key();
  if (pressed(in, "l", shot_joystick_button) && !sniper_key_shot()) plane_sys->shootgun_fire();
  if (pressed(in, "i", shot_joystick_button) && !sniper_key_shot()) plane_sys->missile_fire(true);
  // Only the press sets fire and only the release clears it; in between, feed_plane renews the
  // gun's firing time every frame.
  if (pressed(in, "j", gun_joystick_button) && !sniper_key_shot()) fire = true;
  if (released(in, "j", gun_joystick_button)) fire = false;
  if (pressed(in, "space", boost_joystick_button)) boost_key_tap();
  // Repeated every frame while the key is down, since boost_hold grants only a short time per
  // call.
  if (held(in, "space", boost_joystick_button) && !sniper_mode) boost_hold();
  // Both flags are cleared: this object's drives the lens, the aircraft's belongs to plane_sys.
  if (released(in, "space", boost_joystick_button)) {
    addspeed = false;
    plane_sys->addspeed = false;
  }
}

// The keyboard switches the mode alone and leaves the buttons as they are.
void cam_sys::sniper_key() {
  if (sniper_mode)
    sniper_mode = false;
  else if (sniper_entry_test())
    sniper_mode = true;
  addspeed = false;
}

// Spends a weapon key on the sniper shot when sniper mode is on. True tells the caller to skip its
// ordinary weapon; the mode is already off by then.
bool cam_sys::sniper_key_shot() {
  if (!sniper_mode) return false;
  plane_sys->sniper_fire();
  sniper_mode = false;
  return true;
}

void cam_sys::boost_key_tap() {
  if (boost_tap() && sniper_mode) {
    sniper_exit();
    // The missile button comes back even on an aircraft without a launcher.
    show(viewback_button, true);
  }
  if (!sniper_mode) boost_hold();
}

void cam_sys::feed_plane() {
  const input_service& in = world().input;
  // With any finger down the stick replaces the axes, even if that finger is on the right half.
  // With a touch_range of 135, an offset of 67.5 pixels steers at 0.5, which sniper mode reduces
  // to 0.1.
  const vec2 steering = in.touch_count() == 0
                            ? vec2(in.get_axis("Horizontal"), in.get_axis("Vertical"))
                            : move_dir / touch_range;
  if (sniper_mode) {
    plane_sys->move_dir = steering * sniper_steering;
    // Returns before the gun line, so a fire flag still set does not shoot the machine gun in
    // sniper mode.
    return;
  }
  if (fire) plane_sys->machinegun_firetime = hold_seconds;
  plane_sys->move_dir = steering;
}

// --- controls' shared steps ---

void cam_sys::sniper_exit() {
  sniper_mode = false;
  show(sniper_cancel_button, false);
  show(sniper_fire_button, false);
  show(fire_button, true);
  show_weapon_buttons();
}

// Does not check whether sniper mode is allowed; the caller runs sniper_entry_test first.
void cam_sys::sniper_enter_by_touch() {
  sniper_mode = true;
  show(sniper_button, false);
  show(shootgun_button, false);
  show(fire_button, false);
  show(viewback_button, false);
  show(sniper_cancel_button, true);
  show(sniper_fire_button, true);
}

void cam_sys::show_weapon_buttons() {
  show(sniper_button, static_cast<bool>(plane_sys->sniper_sys));
  show(shootgun_button, static_cast<bool>(plane_sys->shootgun_sys));
  show(viewback_button, static_cast<bool>(plane_sys->missile_con));
}

// Sets the time afresh instead of adding to it, so repeated calls never store more than
// hold_seconds.
void cam_sys::boost_hold() {
  addspeed = true;
  plane_sys->addspeed_time = hold_seconds;
  plane_sys->addspeed = true;
}

// Tests for the sniper system first, as the reload check dereferences it.
bool cam_sys::sniper_entry_test() const {
  return plane_sys->sniper_sys && plane_sys->sniper_sys->sniper_reload <= 0 &&
         plane_sys->body_at_rest();
}

// Hidden buttons answer too: in sniper mode the fire and sniper rectangles are the sniper
// fire and cancel buttons'.
cam_sys::button_hit cam_sys::hit_button(vec2 p) const {
  if (hits(fire_button, p)) return button_hit::fire;
  if (hits(sniper_button, p)) return button_hit::sniper;
  if (hits(shootgun_button, p)) return button_hit::shootgun;
  if (hits(viewback_button, p)) return button_hit::missile;
  return button_hit::none;
}

void cam_sys::idle_tint_all() {
  for (const object_ref* b : {&fire_button, &sniper_button, &shootgun_button, &viewback_button,
                              &sniper_fire_button, &sniper_cancel_button})
    if (ui_image* image = image_of(*b)) image->colour = idle_tint;
}

void cam_sys::press_tint(const object_ref& button) {
  if (ui_image* image = image_of(button)) image->colour = pressed_tint;
}

// --- lens ---

camera* cam_sys::lens() const { return get_component<camera>(); }

// Covers the fraction t of the remaining angle, so the view changes fast at first and then
// settles.
void cam_sys::ease_lens(float target, float t) {
  if (camera* c = lens()) c->field_of_view = lerp(c->field_of_view, target, t);
}

void cam_sys::lens_step() {
  const float dt = world().time.delta_time();
  // Holding the boost does not widen the view while cobra time remains or plane_out_enegy is set.
  const bool boosting = addspeed && plane_sys->yanjingshe_time <= 0 && !plane_sys->plane_out_enegy;
  if (sniper_mode) {
    set_wind(false);
    ease_lens(sniper_fov, sniper_zoom_rate * dt);
  } else if (boosting) {
    ease_lens(boost_fov, boost_widen_rate * dt);
    set_wind(true);
  } else {
    camera* c = lens();
    // In a 0.02 s frame, a view at 30 moves 30% of the way to 60 and reaches 39, while one at 90
    // moves 2% and reaches 89.4. Once the slow return gets down to 60.5, the fast rate finishes
    // it.
    const bool narrow = c && c->field_of_view <= snap_back_fov;
    ease_lens(normal_fov, narrow ? snap_back_rate * dt : dt);
    set_wind(false);
  }
  if (plane_sys->been_hit > 0) hit_shake_step(dt);
}

void cam_sys::computer_flown_lens() { ease_lens(computer_fov, world().time.delta_time()); }

void cam_sys::crash_lens() {
  set_wind(false);
  ease_lens(computer_fov, world().time.delta_time());
}

// Shifts the camera by up to 0.542 units each way in a 0.02 s frame. late_update aims from the
// shifted spot and then sets the position anew, so the shifts tilt the view and do not pile up.
void cam_sys::hit_shake_step(float dt) {
  random_source& random = world().random;
  object().translate(object().up() * random.range(-hit_shake, hit_shake) * dt);
  object().translate(object().right() * random.range(-hit_shake, hit_shake) * dt);
}

void cam_sys::set_wind(bool on) {
  if (particle_emitter* e = wind ? wind->get_component<particle_emitter>() : nullptr)
    e->set_emitting(on);
}

// --- placement ---

void cam_sys::late_update() {
  if (!player) return;
  const bool view_back = !sniper_mode && (world().input.get_key("o") || viewback);
  const vec3 p = player->position();
  const vec3 f = player->forward();
  const vec3 up = player->up();
  vec3 look;
  if (view_back) {
    // The camera goes ahead of the nose and looks back: a cam_dis of 10 puts it 14 units in front,
    // against 10 behind in the normal view.
    cam_pos =
        p + f * (viewback_distance_factor * cam_dis + viewback_extra_distance) + up * cam_height;
    look = p - f * look_ahead;
  } else {
    cam_pos = p - f * cam_dis + up * cam_height;
    look = p + f * look_ahead;
  }
  // Turned from where it stood, so it trails the aircraft by a frame and shows the shake.
  object().look_at(look);
  object().set_position(cam_pos);
  // Renewed each frame, so the camera component keeps up when findplayer changes the aircraft.
  if (camera* c = lens()) c->follow = player;
}

// --- choosing the aircraft ---

routine cam_sys::findplayer(float time_in) {
  co_await wait_seconds(time_in);
  all_player.clear();
  for (scene_object* o : world().find_all_with_tag(living_tag)) all_player.emplace_back(o);
  // With no tagged aircraft left, player, plane_sys and ai_sys keep their earlier values.
  if (all_player.empty()) co_return;
  if (!player) {
    choose_player();
  } else {
    // An aircraft flown by hand is kept; one flown by the computer is given up for a new choice,
    // which may land on it again. The af:: prefix is needed because the members ai_sys and
    // plane_sys hide the types of the same names.
    ai_sys = player->get_component<af::ai_sys>();
    if (computer_flown()) choose_player();
  }
  plane_sys = player->get_component<af::plane_sys>();
  if (plane_sys) show_weapon_buttons();
  size_chase();
  // Read again because choose_player uses ai_sys as scratch and can leave it pointing at the last
  // candidate instead of the chosen aircraft.
  ai_sys = player->get_component<af::ai_sys>();
}

// The human-flown aircraft wins over the random pick wherever it is in the list.
void cam_sys::choose_player() {
  // The random pick is the fallback, kept when the loop finds nobody flying by hand. The list must
  // not be empty, which findplayer checks beforehand.
  player = all_player[static_cast<std::size_t>(
      world().random.range(0, static_cast<int>(all_player.size())))];
  for (const object_ref& candidate : all_player) {
    ai_sys = candidate->get_component<af::ai_sys>();
    // Requires an ai_sys that is present but switched off; a candidate without one can only be
    // chosen by the random pick.
    if (ai_sys && !ai_sys->enabled()) {
      player = candidate;
      return;
    }
  }
}

// Bigger aircraft sit further away: the distance grows with the square of the radius.
void cam_sys::size_chase() {
  constexpr float distance_per_square_radius = 1.5f;
  constexpr float distance_base = 0.8f;
  constexpr float height_per_radius = 0.8f;
  constexpr float height_base = 0.2f;
  auto* hull = player->get_component<collider>();
  if (!hull || hull->shape != collider::shape_kind::sphere) return;
  const float r = hull->radius;
  cam_dis = r * r * distance_per_square_radius + distance_base;
  cam_height = r * height_per_radius + height_base;
}

}  // namespace af
