#pragma once
// The tutorial scene: six panels shown one after another, then the main menu.
#include "platform/core/component.h"

namespace af {

class help : public typed_component<help> {
 public:
  static constexpr const char* type_name = "help";
  object_ref help0, help1, help2, help3, help4, help5;

  static void describe(describer<help>& d);
  void start() override;

 private:
  routine show_panels();
};

}  // namespace af
