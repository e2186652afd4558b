#pragma once
// Makes any clickable element call a named method, with a fixed integer, on a chosen object:
// how generic buttons reach handlers that take an argument (coins for ui_com_iap, a stage or a
// mission number).
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace af {

class ui_message : public typed_component<ui_message> {
 public:
  static constexpr const char* type_name = "ui_message";
  static constexpr bool is_button = true;
  object_ref target;
  int values = 0;
  std::string func;

  static void describe(describer<ui_message>& d) {
    d.field("target", &ui_message::target)
        .field("values", &ui_message::values)
        .field("func", &ui_message::func);
  }

  // A missing receiver, or one without the method, is no error.
  void on_click() override;
};

}  // namespace af
