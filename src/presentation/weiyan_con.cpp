#include "presentation/weiyan_con.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
constexpr float min_size_factor = 0.8f;
constexpr float max_size_factor = 1.2f;
constexpr float min_length_factor = 0.9f;
constexpr float max_length_factor = 1.5f;
}  // namespace

void weiyan_con::describe(describer<weiyan_con>& d) {
  d.field("localscale", &weiyan_con::localscale).method("weiyan", &weiyan_con::weiyan);
}

void weiyan_con::start() { localscale = object().local_scale(); }

void weiyan_con::weiyan() {
  random_source& rnd = world().random;
  // Drawn afresh from the creation scale each frame, so the flame never drifts.
  vec3 scale = localscale * rnd.range(min_size_factor, max_size_factor);
  scale.z *= rnd.range(min_length_factor, max_length_factor);
  object().set_local_scale(scale);
}

}  // namespace af
