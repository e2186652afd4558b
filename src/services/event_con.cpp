/*
 * Pays a charge-reward tier on request: it finds the tier's data on the listed object, marks the
 * tier in the progress store and sends the amount as a message to its own object.
 */
#include "services/event_con.h"

#include "progress/store_keys.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "services/event_collect.h"

namespace af {

void event_con::start() { event_refresh_reward(); }

// The charge total is read for the tiers' sake; nothing in the game changes with it yet.
void event_con::event_refresh_reward() { world().store->get_int(store_key::iap_count); }

void event_con::event_get_reward(int id) {
  // The member event_collect hides the type of the same name, hence the qualified name. The
  // pointer stays null for an id out of range, an empty slot or an object without the component.
  const af::event_collect* tier = nullptr;
  if (id >= 0 && static_cast<std::size_t>(id) < event_collect.size() &&
      event_collect[static_cast<std::size_t>(id)])
    tier = event_collect[static_cast<std::size_t>(id)]->get_component<af::event_collect>();
  if (!tier) {
    world().log.warning("event_con: no charge-reward tier " + std::to_string(id));
    return;
  }
  if (tier->reward_amount < 0) {
    world().log.warning("event_con: tier " + std::to_string(id) + " pays a negative amount");
    return;
  }
  world().store->set_int(event_reward_key(id), 1);
  event_refresh_reward();
  world().send_message(object(), "ui_com_iap", message_arg{tier->reward_amount});
}

}  // namespace af
