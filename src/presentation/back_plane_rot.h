#pragma once
// A display aircraft swaying gently about all three of its axes.
#include "platform/core/component.h"

namespace af {

class back_plane_rot : public typed_component<back_plane_rot> {
 public:
  static constexpr const char* type_name = "back_plane_rot";
  void update() override;
};

}  // namespace af
