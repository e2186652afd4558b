#pragma once
// The sniper cannon's sight over the screen: shown exactly while the main camera's controls
// are in sniper mode. It only watches cam_sys, after cam_sys has had its frame. While the
// sight is up the lens's near plane moves out past the own aircraft, which would otherwise
// fill the bottom of the zoomed view.
#include <optional>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class cam_sys;

class sniper_scope : public typed_component<sniper_scope> {
 public:
  static constexpr const char* type_name = "sniper_scope";
  ref<af::cam_sys> cam_sys;
  object_ref scope;           // the overlay picture (and whatever hangs below it)
  float sight_near_clip = 0;  // metres; 0 keeps the lens's own

  static void describe(describer<sniper_scope>& d);
  void start() override { follow(); }
  void late_update() override { follow(); }

 private:
  void follow();
  void set_near_clip(bool sighting);

  std::optional<float> own_near_clip_;  // the lens's, while the sight has moved it
};

}  // namespace af
