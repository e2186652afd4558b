/*
 * Tests the parsed options against the disk and gives back the first problem as one line of text,
 * or an empty string when there is none. The data directory is looked at first and applies to the
 * store commands too, which leave right after it. Then come the content directory, the two scene
 * names, the aircraft number and last the output paths. Files are looked up through error codes,
 * so a failed lookup of a scene or template reads as a missing file instead of throwing.
 */
#include "launch_check.h"

#include <filesystem>
#include <vector>

#include "game_app.h"
#include "platform/core/text_excerpt.h"
#include "platform/store/progress_store.h"
#include "settings.h"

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
  // The file decides, not the count: with player_0, player_1 and player_3 present, 3 passes, while
  // 2 is refused with a message that says the content has 2.
  if (is_file(player_template(content, plane))) return {};
  return "--plane: no aircraft " + std::to_string(plane) + " in this content (it has " +
         std::to_string(player_aircraft_count(content)) + ", from 0)";
}

std::string check_scene(const char* flag, const fs::path& content, const std::string& scene) {
  // An empty name passes without a lookup.
  if (scene.empty() || is_file(content / "scenes" / (scene + ".json"))) return {};
  return std::string(flag) + ": no scene " + text_excerpt(scene) + " in " +
         text_excerpt((content / "scenes").string(), path_excerpt_bytes);
}
// What a run writes must not land on what it reads or keeps, nor on another of its outputs.
// Compared as files, not names: a link or another spelling of a path would have the run
// truncate the file before it is read, or two writers interleave in one file.
struct named_file {
  std::string what;
  fs::path path;
};

// The order of the arguments matters: a is the output about to be written, and it alone is tested
// for being a regular file.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    // A device or a pipe takes any number of writers and erases nothing.
    if (!fs::is_regular_file(a, ec)) return false;
    return fs::equivalent(a, b, ec);
  }
  // Without two existing files there is no identity to compare, so each path is resolved as far as
  // it exists and the results are compared as paths: /tmp/a/../run.txt and /tmp/run.txt match.
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

std::string check_outputs(const launch_options& o) {
  const fs::path store = data_dir_for(o) / progress_store::file_name;
  // The suffix is added to the whole path as text, since operator/ would make it a separate path
  // component.
  std::vector<named_file> kept = {{"this run's input script", o.input_script},
                                  {"the progress store", store},
                                  {"the progress store's journal", store.string() + "-wal"},
                                  {"the settings file", settings_file(o.config_dir)}};
  const named_file outputs[] = {
      {"--record", o.record_file}, {"--log", o.log_file}, {"--screenshot", o.screenshot}};
  // The kept list grows as the loop goes, so each output is also compared with those before it:
  // --log x with --screenshot x is reported under --screenshot, as --log's file.
  for (const named_file& out : outputs) {
    if (out.path.empty()) continue;
    for (const named_file& k : kept)
      if (!k.path.empty() && same_file(out.path, k.path))
        return out.what + ": " + text_excerpt(out.path.string(), path_excerpt_bytes) + " is " +
               k.what + "; writing onto it would erase it";
    kept.push_back({out.what + "'s file", out.path});
  }
  return {};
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
  // The list is built before the loop starts, so all four checks run, and their order decides
  // which problem is reported.
  for (const std::string& problem :
       {check_scene("--scene", content, o.scene),
        check_scene("--until-scene", content, o.until_scene),
        o.plane ? check_plane(content, *o.plane) : std::string(), check_outputs(o)})
    if (!problem.empty()) return problem;
  return {};
}

}  // namespace af
