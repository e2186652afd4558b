/*
 * Posts an aircraft's tuning values to update_url as a web form, once, a set delay after the
 * component starts. start finds the plane_sys and launches send_later, which waits and then starts
 * update_plane_data; that builds the form, sends it and logs the answer. Nothing in the reply is
 * written back to the fields.
 */
#include "battle/flow/plane_net_data.h"

#include "battle/aircraft/plane_sys.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/text_excerpt.h"

namespace af {

// Registering update_plane_data as a method lets it be started by name too, without the delay.
void plane_net_data::describe(describer<plane_net_data>& d) {
  d.field("plane_sys", &plane_net_data::plane_sys)
      .field("update_url", &plane_net_data::update_url)
      .field("max_hp", &plane_net_data::max_hp)
      .field("machinegun", &plane_net_data::machinegun)
      .field("shootgun", &plane_net_data::shootgun)
      .field("sniper", &plane_net_data::sniper)
      .field("plane_speed", &plane_net_data::plane_speed)
      .field("plane_rot", &plane_net_data::plane_rot)
      .field("max_upangle", &plane_net_data::max_upangle)
      .field("plane_enegy_max", &plane_net_data::plane_enegy_max)
      .field("plane_enegy_speed", &plane_net_data::plane_enegy_speed)
      .field("machinegun_damage", &plane_net_data::machinegun_damage)
      .field("machinegun_coolspeed", &plane_net_data::machinegun_coolspeed)
      .field("machinegun_overheat_max", &plane_net_data::machinegun_overheat_max)
      .field("machinegun_dis", &plane_net_data::machinegun_dis)
      .field("shootgun_damage", &plane_net_data::shootgun_damage)
      .field("shootgun_dis", &plane_net_data::shootgun_dis)
      .field("shootgun_reload_max", &plane_net_data::shootgun_reload_max)
      .field("sniper_damage", &plane_net_data::sniper_damage)
      .field("sniper_dis", &plane_net_data::sniper_dis)
      .field("sniper_reload_max", &plane_net_data::sniper_reload_max)
      .field("plane_price", &plane_net_data::plane_price)
      .field("plane_type", &plane_net_data::plane_type)
      .field("plane_unlock", &plane_net_data::plane_unlock)
      .method("update_plane_data", &plane_net_data::update_plane_data);
}

void plane_net_data::start() {
  // tuning_form asks this reference which weapons are fitted; while it is unset, the shotgun and
  // sniper entries go out as 0.
  plane_sys = object().get_component<af::plane_sys>();
  start_routine(send_later());
}

routine plane_net_data::send_later() {
  co_await wait_seconds(send_delay);
  start_routine(update_plane_data());
}

// Builds the form from the component's own fields, not from the live weapons. Each entry is
// present whatever the aircraft carries: a missing shotgun or sniper sends "0" for its values, so
// the set of names stays the same.
std::vector<web_field> plane_net_data::tuning_form() const {
  const af::plane_sys* ps = plane_sys.get();
  const bool has_shotgun = ps && ps->shootgun_sys;
  const bool has_sniper = ps && ps->sniper_sys;
  // Distances are sent as whole numbers with the fraction dropped: 149.9 goes out as "149".
  auto whole = [](float v) { return std::to_string(static_cast<int>(v)); };
  const std::string zero = "0";
  std::vector<web_field> f;
  auto add = [&f](const char* name, std::string text) { f.push_back({name, std::move(text)}); };
  add("name", object().name());
  add("max_hp", std::to_string(max_hp));
  add("machinegun", std::to_string(machinegun));
  add("shootgun", std::to_string(shootgun));
  add("sniper", std::to_string(sniper));
  add("plane_speed", float_text(plane_speed));
  add("plane_rot", float_text(plane_rot));
  add("max_upangle", float_text(max_upangle));
  add("plane_enegy_max", float_text(plane_enegy_max));
  add("plane_enegy_speed", float_text(plane_enegy_speed));
  add("machinegun_damage", std::to_string(machinegun_damage));
  add("machinegun_coolspeed", float_text(machinegun_coolspeed));
  add("machinegun_overheat_max", float_text(machinegun_overheat_max));
  add("machinegun_dis", whole(machinegun_dis));
  add("shootgun_damage", has_shotgun ? std::to_string(shootgun_damage) : zero);
  add("shootgun_dis", has_shotgun ? whole(shootgun_dis) : zero);
  add("shootgun_reload_max", has_shotgun ? float_text(shootgun_reload_max) : zero);
  add("sniper_damage", has_sniper ? std::to_string(sniper_damage) : zero);
  add("sniper_dis", has_sniper ? whole(sniper_dis) : zero);
  add("sniper_reload_max", has_sniper ? float_text(sniper_reload_max) : zero);
  add("plane_price", std::to_string(plane_price));
  add("plane_type", std::to_string(plane_type));
  add("plane_unlock", std::to_string(plane_unlock));
  return f;
}

routine plane_net_data::update_plane_data() {
  // The form is built at this call and so holds the values of that moment, including changes made
  // during the delay.
  web_reply reply = co_await post_form(world(), update_url, tuning_form(), max_reply_bytes);
  // The text is logged whether or not the request failed; a failure adds a warning below. Both are
  // cut to logged_reply_bytes so that a long answer cannot flood the log.
  world().log.info(text_excerpt(reply.text, logged_reply_bytes));
  if (!reply.error.empty())
    world().log.warning("plane_net_data: " + text_excerpt(reply.error, logged_reply_bytes));
}

}  // namespace af
