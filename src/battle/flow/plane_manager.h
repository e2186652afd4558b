#pragma once
// Sets an aircraft up from a data text and brings it back after a death. Content may start
// these routines; the game's own battles tune their aircraft through the spawner instead.
//
// Player data text: "/"-separated fields; 0 is the pilot's name, 5 the aircraft index and 8
// the pilot's aircraft value lists separated by "?". A value list (the whole text for a
// computer pilot) is ","-separated numbers: 0 hit points, 4 speed, 5 turn rate, 6 and 7
// boost energy and refill, 8 and 9 machine-gun damage and cooling, 10 and 11 the shotgun's,
// 12 and 13 the sniper cannon's damage and reload. A bad text stops the set-up at the step
// that reads it, with a log line naming the field or value; what was set stays set.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace af {

class plane_sys;
class plane_info;
class ai_sys;

class plane_manager : public typed_component<plane_manager> {
 public:
  static constexpr const char* type_name = "plane_manager";
  static constexpr const char* reborn_line = "reborn!";
  static constexpr const char* computer_name = "COM";

  ref<af::plane_sys> plane_sys;
  ref<af::plane_info> plane_info;
  ref<af::ai_sys> ai_sys;
  std::string grounp_name;
  std::string plane_data;
  // Respawn points by pos_id; a pos_id outside the list respawns where the aircraft is.
  std::vector<object_ref> reborn_points;

  static void describe(describer<plane_manager>& d) {
    d.field("plane_sys", &plane_manager::plane_sys)
        .field("plane_info", &plane_manager::plane_info)
        .field("ai_sys", &plane_manager::ai_sys)
        .field("grounp_name", &plane_manager::grounp_name)
        .field("plane_data", &plane_manager::plane_data)
        .field("reborn_points", &plane_manager::reborn_points);
  }
  void start() override;

  routine setup_player(std::string grounp_name_in, std::string plane_data_in);
  routine setup_ai(std::string grounp_name_in, std::string plane_data_in);
  routine reborn(float time_in, int pos_id);

 private:
  // Steps shared by both set-ups; false (logged) stops the routine.
  bool join_group(const std::string& name, const char* routine_name);
  bool apply_values(const std::vector<std::string>& values, float hp_factor,
                    const std::string& pilot, const char* routine_name);
};

}  // namespace af
