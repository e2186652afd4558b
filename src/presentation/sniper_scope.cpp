/*
 * Compares the overlay's active state with sniper_mode and acts only on a difference, switching
 * the overlay and the near plane together.
 */
#include "presentation/sniper_scope.h"

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "presentation/cam_sys.h"

namespace af {

void sniper_scope::describe(describer<sniper_scope>& d) {
  d.field("cam_sys", &sniper_scope::cam_sys)
      .field("scope", &sniper_scope::scope)
      .field("sight_near_clip", &sniper_scope::sight_near_clip, between(0, 1000));
}

void sniper_scope::follow() {
  bool on = cam_sys && cam_sys->sniper_mode;
  if (!scope || scope->active_self() == on) return;
  scope->set_active(on);
  set_near_clip(on);
}

void sniper_scope::set_near_clip(bool sighting) {
  if (sight_near_clip <= 0 || !cam_sys) return;
  auto* lens = cam_sys->object().get_component<camera>();
  if (!lens) return;
  // The lens's own value is saved only when none is held; a second save would store the sight's
  // value and lose the original.
  if (sighting && !own_near_clip_) {
    own_near_clip_ = lens->near_clip;
    lens->near_clip = sight_near_clip;
  } else if (!sighting && own_near_clip_) {
    lens->near_clip = *own_near_clip_;
    own_near_clip_.reset();
  }
}

}  // namespace af
