#pragma once
// Where the game's form posts go: one record of a URL and named text fields in order, handed
// to the world's sender, whose reply a routine awaits. A world without a sender answers every
// post at once with an error.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace af {

struct form_post {
  std::string url;
  std::vector<std::pair<std::string, std::string>> fields;  // name, text; sent in this order
};

struct form_reply {
  bool done = false;
  std::string text;
  std::string error;  // empty when the post went through
};

class form_sender : public world_system {
 public:
  // The reply is filled, and done set, when the post has finished.
  virtual std::shared_ptr<form_reply> post(form_post form) = 0;
};

// Posts through the world's sender; co_await on the result waits until the reply is done.
wait_awaiter send_form(world& w, form_post form, std::shared_ptr<form_reply>& reply);

}  // namespace af
