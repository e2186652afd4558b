#pragma once
// A ribbon behind a moving object: its positions of the last `time` seconds, drawn from
// start_width (newest point) to end_width (oldest). Points are recorded while enabled.
#include <deque>

#include "platform/core/block_pool.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace af {

struct trail_point {
  vec3 position{0};
  double born = 0;  // game time
};

class trail_renderer : public typed_component<trail_renderer> {
 public:
  static constexpr const char* type_name = "trail_renderer";
  float time = 1;  // seconds a point lives
  float start_width = 1;
  float end_width = 0;
  vec4 colour{1, 1, 1, 1};
  vec2 texture_offset{0, 0};
  vec2 texture_scale{1, 1};

  static void describe(describer<trail_renderer>& d);
  // After the frame's movement, so the newest point is where the object ends the frame.
  void late_update() override;

  // From pools: a battle's start copies a trail for every aircraft.
  using point_list = std::deque<trail_point, pooled_allocator<trail_point>>;
  const point_list& points() const { return points_; }

 private:
  point_list points_;
};

}  // namespace af
