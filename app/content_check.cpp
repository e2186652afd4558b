#include "content_check.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "content_verdicts.h"
#include "platform/core/content_hash.h"
#include "platform/core/world.h"
#include "platform/render/aircraft_recipe.h"

namespace af {

namespace {
// The recipes in name order, so the first broken one is always the same.
std::vector<std::filesystem::path> recipe_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

void check_every_file(world& w) {
  w.check_scenes_and_templates();
  for (const auto& file : recipe_files(w.content_dir() / "meshes"))
    load_aircraft_recipe(file);
}
}  // namespace

// The stamp is taken again after the check: a file saved while it ran may not be what it read.
// A folder changed in the last moments has no stamp yet: it is checked, and kept at a later start.
void check_content(world& w, content_verdicts& verdicts) {
  const auto now = std::chrono::system_clock::now();
  const std::optional<std::string> before = content_stamp(w.content_dir(), now);
  if (before && verdicts.passed(*before)) {
    w.log.info("content unchanged since its last check");
    return;
  }
  check_every_file(w);
  w.log.info("content checked");
  if (before && content_stamp(w.content_dir(), now) == before) verdicts.record_pass(*before);
}

}  // namespace af
