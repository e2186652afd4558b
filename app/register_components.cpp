// Every component type the content may name, in one place.
#include "battle/flow/help.h"
#include "battle/flow/loading.h"
#include "battle/flow/logo.h"
#include "game_app.h"
#include "platform/ui_label.h"

namespace af {

void register_components() {
  component_type_of<ui_label>();
  component_type_of<loading>();
  component_type_of<logo>();
  component_type_of<help>();
}

}  // namespace af
