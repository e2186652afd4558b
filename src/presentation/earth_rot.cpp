#include "presentation/earth_rot.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr int screen_parts = 6;      // full deflection is a sixth of the screen height
constexpr float follow_rate = 0.5f;  // how fast the drag origin creeps after the pointer
constexpr float held_damp = 2, released_damp = 0.5f;
constexpr float damp_rate = 3;
constexpr float spin_target = 50;       // rot_speed at full deflection
constexpr float degrees_per_spin = -2;  // a drag to the right turns towards negative yaw
}  // namespace

void earth_rot::start() {
  move_org = move_dir = vec2(0, 0);
  touch_range = static_cast<float>(world().input.screen_height() / screen_parts);
}

void earth_rot::update() {
  const input_service& in = world().input;
  const float dt = world().time.delta_time();
  if (in.pointer_pressed()) {
    move_org = in.pointer_position();
    move_dir = vec2(0, 0);
  }
  if (in.pointer_held()) {
    vec2 p = in.pointer_position();
    move_org =
        vec2(lerp(move_org.x, p.x, dt * follow_rate), lerp(move_org.y, p.y, dt * follow_rate));
    vec2 d = p - move_org;
    move_dir = vec2(clamp(d.x, -touch_range, touch_range), clamp(d.y, -touch_range, touch_range));
    speed_damp = lerp(speed_damp, held_damp, damp_rate * dt);
  } else {
    speed_damp = lerp(speed_damp, released_damp, damp_rate * dt);
  }
  if (in.pointer_released()) move_org = move_dir = vec2(0, 0);
}

void earth_rot::late_update() {
  const float dt = world().time.delta_time();
  rot_speed = lerp(rot_speed, move_dir.x / touch_range * spin_target, dt * speed_damp);
  scene_object& o = object();
  vec3 e = o.euler_angles();
  e.y += rot_speed * dt * degrees_per_spin;
  o.set_euler_angles(e);
}

}  // namespace af
