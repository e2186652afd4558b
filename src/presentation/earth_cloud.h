#pragma once
// The globe's cloud layer, turning slowly and steadily on its own.
#include "platform/core/component.h"

namespace af {

class earth_cloud : public typed_component<earth_cloud> {
 public:
  static constexpr const char* type_name = "earth_cloud";
  void update() override;
};

}  // namespace af
