/*
 * start schedules send through the name that describe registers, so the two strings must agree;
 * send messages the target, or its own object when target gives none.
 */
#include "platform/ui/timed_message.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

void timed_message::describe(describer<timed_message>& d) {
  d.field("target", &timed_message::target)
      .field("method", &timed_message::method)
      .field("delay", &timed_message::delay, between(0, 3600))
      .method("send", &timed_message::send);
}

void timed_message::start() { invoke("send", delay); }

void timed_message::send() {
  scene_object* to = target ? target.get() : &object();
  world().send_message(*to, method);
}

}  // namespace af
