/*
 * Finds meshes by name, building each on first request and keeping the result, null included, so a
 * failed name is not tried or logged again. Basic shapes are tried before recipe files, so a
 * recipe sharing a basic shape's name is not used.
 */
#include "platform/render/mesh_library.h"

#include <algorithm>

#include "platform/core/content_loader.h"
#include "platform/render/aircraft_mesh.h"
#include "platform/render/basic_meshes.h"

namespace af {

namespace {
// Recipe names are file names in one folder: nothing that could leave it.
bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}
}  // namespace

mesh_library::mesh_library(std::filesystem::path content_dir, log_service& log)
    : content_dir_(std::move(content_dir)), log_(log) {}

const mesh_data* mesh_library::find(std::string_view name) {
  auto it = meshes_.find(name);
  if (it == meshes_.end()) {
    std::string key(name);
    it = meshes_.emplace(key, build(key)).first;
  }
  // The mesh is held by its own pointer and entries are not removed, so the result stays valid as
  // long as the library.
  return it->second.get();
}

std::unique_ptr<mesh_data> mesh_library::build(const std::string& name) {
  if (auto basic = basic_mesh(name)) return std::make_unique<mesh_data>(std::move(*basic));
  std::filesystem::path file = content_dir_ / "meshes" / (name + ".json");
  // The name is checked first, so a rejected one never reaches the disk.
  if (!plain_name(name) || !std::filesystem::exists(file)) {
    log_.warning("mesh \"" + name + "\": no such mesh and no recipe " + file.string());
    return nullptr;
  }
  try {
    return std::make_unique<mesh_data>(aircraft_mesh(load_aircraft_recipe(file)));
  } catch (const content_error& e) {
    log_.error(std::string("mesh \"") + name + "\": " + e.what());
    return nullptr;
  }
}

}  // namespace af
