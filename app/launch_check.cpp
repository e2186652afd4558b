#include "launch_check.h"

#include <filesystem>

#include "game_app.h"
#include "platform/core/text_excerpt.h"

namespace af {

namespace {
namespace fs = std::filesystem;

constexpr std::size_t path_excerpt_bytes = 200;
constexpr const char* player_template_prefix = "player_";

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path player_template(const fs::path& content, int plane) {
  return content / "templates" / (player_template_prefix + std::to_string(plane) + ".json");
}

std::string check_plane(const fs::path& content, int plane) {
  if (is_file(player_template(content, plane))) return {};
  return "--plane: no aircraft " + std::to_string(plane) + " in this content (it has " +
         std::to_string(player_aircraft_count(content)) + ", from 0)";
}

std::string check_scene(const char* flag, const fs::path& content, const std::string& scene) {
  if (scene.empty() || is_file(content / "scenes" / (scene + ".json"))) return {};
  return std::string(flag) + ": no scene " + text_excerpt(scene) + " in " +
         text_excerpt((content / "scenes").string(), path_excerpt_bytes);
}
// Compared as files, not names: a link or another spelling of the script's path would have the
// recording truncate the script before it is read.
std::string check_record(const launch_options& o) {
  std::error_code ec;
  if (o.record_file.empty() || o.input_script.empty() ||
      !fs::equivalent(o.record_file, o.input_script, ec))
    return {};
  return "--record: " + text_excerpt(o.record_file, path_excerpt_bytes) +
         " is this run's input script; recording onto it would erase it";
}
}  // namespace

int player_aircraft_count(const fs::path& content) {
  int count = 0;
  while (is_file(player_template(content, count))) ++count;
  return count;
}

std::string launch_check(const launch_options& o) {
  std::error_code ec;
  const fs::path data = data_dir_for(o);
  if (fs::exists(data, ec) && !fs::is_directory(data, ec))
    return "--data-dir: not a directory: " + text_excerpt(data.string(), path_excerpt_bytes);
  if (!o.store_command.empty() || !o.store_stress.empty()) return {};
  const fs::path content = content_dir_for(o);
  if (!fs::is_directory(content, ec))
    return "--content-dir: no such directory: " +
           text_excerpt(content.string(), path_excerpt_bytes);
  for (const std::string& problem : {check_scene("--scene", content, o.scene),
                                     check_scene("--until-scene", content, o.until_scene),
                                     o.plane ? check_plane(content, *o.plane) : std::string(),
                                     check_record(o)})
    if (!problem.empty()) return problem;
  return {};
}

}  // namespace af
