#pragma once
// Uploads one aircraft's tuning values, set in the scene, to a web server as a form: once, 2
// seconds after creation; the answer goes to the log and nothing else depends on it.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/web/web_service.h"

namespace af {

class plane_sys;

class plane_net_data : public typed_component<plane_net_data> {
 public:
  static constexpr const char* type_name = "plane_net_data";
  static constexpr float send_delay = 2;
  // Nothing reads the answer but the log: a longer one is refused.
  static constexpr std::size_t max_reply_bytes = std::size_t{64} << 10;
  static constexpr std::size_t logged_reply_bytes = 400;

  ref<af::plane_sys> plane_sys;
  std::string update_url;
  int max_hp = 0;
  int machinegun = 0;
  int shootgun = 0;
  int sniper = 0;
  float plane_speed = 0;
  float plane_rot = 0;
  float max_upangle = 0;
  float plane_enegy_max = 0;
  float plane_enegy_speed = 0;
  int machinegun_damage = 0;
  float machinegun_coolspeed = 0;
  float machinegun_overheat_max = 0;
  float machinegun_dis = 0;
  int shootgun_damage = 0;
  float shootgun_dis = 0;
  float shootgun_reload_max = 0;
  int sniper_damage = 0;
  float sniper_dis = 0;
  float sniper_reload_max = 0;
  int plane_price = 0;
  int plane_type = 0;
  int plane_unlock = 0;

  static void describe(describer<plane_net_data>& d);
  void start() override;

  // The form's fields as they are sent: the object's name, then the tuning values in order.
  std::vector<web_field> tuning_form() const;
  routine update_plane_data();

 private:
  routine send_later();
};

}  // namespace af
