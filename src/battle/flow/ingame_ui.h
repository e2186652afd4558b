#pragma once
// The battle HUD. For now only the battle counters that every aircraft's health writes.
#include "platform/component.h"

namespace af {

class ingame_ui : public typed_component<ingame_ui> {
 public:
  static constexpr const char* type_name = "ingame_ui";

  // Battle counters: class-wide, reset by the HUD at battle start.
  static inline int enemy_killed = 0;
  static inline bool player_dead = false;

  static void describe(describer<ingame_ui>&) {}
};

}  // namespace af
