// One content file's text, loaded the way the game loads a scene (template copies come from
// the shipped templates) and the way it loads a template (no copies). A content_error is the
// answer to a bad file; anything else escaping, or a crash, is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game_app.h"
#include "platform/core/content_loader.h"
#include "platform/core/world.h"

namespace {

void load_into_a_world(const std::string& text, bool as_scene) {
  af::world w;
  w.log.capture = true;
  auto make = [&w](const std::string& name, af::scene_object* parent) {
    return w.create_object(name, parent);
  };
  auto place = [&w](const std::string& name, af::scene_object* parent) {
    return w.instantiate(w.template_named(name), parent);
  };
  w.begin_build();
  try {
    if (as_scene)
      af::content_loader::load_text(w, text, "fuzz.json", make, place);
    else
      af::content_loader::load_text(w, text, "fuzz.json", make);
  } catch (const af::content_error&) {
  }
  w.end_build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (af::register_components(), true);
  (void)registered;
  std::string text(reinterpret_cast<const char*>(data), size);
  load_into_a_world(text, true);
  load_into_a_world(text, false);
  return 0;
}
