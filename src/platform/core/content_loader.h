#pragma once
// Scene and template files: JSON object trees read through the components' field tables.
//
//   { "objects": [ { "name": "HUD", "tag": "Untagged", "active": true,
//       "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//       "components": [ { "type": "ingame_ui", "enabled": true, "field": value, ... } ],
//       "children": [ ... ] } ] }
//
// References: "@/HUD/grounp0" (path from the top of the file), "@../gun" (relative to the
// object holding the field), "@." (that object), with "#kind" to pick a component; "$name"
// names a stored template (content/templates/name.json), also with "#kind". null is empty.
// In a scene, { "template": "explo", "name": ..., "position": ... } places a copy of a template.
//
// Anything else is a content_error naming the file, the object path and the field: an unknown
// key, a value of the wrong type or outside its field's limits (at_least, between, one_of in
// the describe table; numbers also fit the field's type), a reference to nothing, templates
// referring to each other, a tree deeper than 64 levels.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace af {

class scene_object;
class world;

class content_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class content_loader {
 public:
  using object_factory =
      std::function<scene_object*(const std::string& name, scene_object* parent)>;
  // Builds every object of the file with `make`, and template copies with `place` (files
  // without `place` cannot hold copies); returns the top-level objects.
  static std::vector<scene_object*> load(world& w, const std::filesystem::path& file,
                                         const object_factory& make,
                                         const object_factory& place = {});
  // The same from JSON text; `origin` names it in error messages.
  static std::vector<scene_object*> load_text(world& w, const std::string& text,
                                              const std::string& origin, const object_factory& make,
                                              const object_factory& place = {});
};

}  // namespace af
