/*
 * Adds the object's position to the trail at each late_update of a drawn world, after dropping
 * expired points from the front.
 */
#include "platform/render/trail_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

void trail_renderer::describe(describer<trail_renderer>& d) {
  d.field("time", &trail_renderer::time, between(0, 3600))
      .field("start_width", &trail_renderer::start_width, between(0, 100))
      .field("end_width", &trail_renderer::end_width, between(0, 100))
      .field("colour", &trail_renderer::colour, between(0, 1))
      .field("texture_offset", &trail_renderer::texture_offset)
      .field("texture_scale", &trail_renderer::texture_scale);
}

void trail_renderer::late_update() {
  if (!world().drawn) return;
  // Points are added in time order, so the loop can stop at the first one still young enough: with
  // time 1 and now 5, a point born at 3.9 goes and one born at 4 stays.
  double now = world().time.precise_time();
  while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
  points_.push_back({object().position(), now});
}

}  // namespace af
