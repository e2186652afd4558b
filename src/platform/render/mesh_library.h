#pragma once
// Meshes by the names renderers use: the basic shapes, and an aircraft for each recipe in
// content/meshes/<name>.json. Each is built once, on first use; an unknown name or a bad
// recipe gives nullptr and one log line, once.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/log_service.h"
#include "platform/render/mesh_data.h"

namespace af {

class mesh_library {
 public:
  mesh_library(std::filesystem::path content_dir, log_service& log);
  const mesh_data* find(std::string_view name);

 private:
  std::unique_ptr<mesh_data> build(const std::string& name);
  std::filesystem::path content_dir_;
  log_service& log_;
  std::map<std::string, std::unique_ptr<mesh_data>, std::less<>> meshes_;  // null: not found
};

}  // namespace af
