/*
 * Hands a form to the world's sender, or makes up a finished error reply, so the caller awaits
 * both the same way.
 */
#include "battle/flow/form_sender.h"

namespace af {

wait_awaiter send_form(world& w, form_post form, std::shared_ptr<form_reply>& reply) {
  if (auto* sender = w.system<form_sender>()) {
    reply = sender->post(std::move(form));
  } else {
    reply = std::make_shared<form_reply>();
    reply->done = true;
    reply->error = "no web service to post " + form.url;
  }
  // The copied pointer keeps the reply alive while the wait polls it.
  return wait_until([r = reply] { return r->done; });
}

}  // namespace af
