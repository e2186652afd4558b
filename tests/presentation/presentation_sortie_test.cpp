// Markers, arrows, the boundary warning, the mask and the frame-rate readout only show: a
// seeded sortie flies the same with them as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

using nlohmann::json;

template <class Keep>
void keep_only(json& list, Keep keep) {
  json kept = json::array();
  for (json& item : list)
    if (keep(item)) kept.push_back(std::move(item));
  list = std::move(kept);
}

// The battle scene as it was before the presentation pieces joined it.
void strip_presentation(const std::filesystem::path& scene_file) {
  json scene = json::parse(std::ifstream(scene_file));
  const std::set<std::string> added_objects = {"boundary_warning", "screen_mask", "fps_counter",
                                               "boss_mark", "dir_marks"};
  auto not_added = [&](const json& o) { return !added_objects.count(o.value("name", "")); };
  keep_only(scene["objects"], not_added);
  for (json& o : scene["objects"]) {
    if (o.value("name", "") == "main_camera") {
      keep_only(o["children"], not_added);
      keep_only(o["components"], [](const json& c) { return c["type"] != "mark_sys"; });
    }
    if (o.value("name", "") == "spawner") o["components"][0].erase("bianjie");
  }
  std::ofstream(scene_file) << scene.dump(1);
}

json sortie(const std::filesystem::path& content, const std::string& name) {
  auto data = fresh_dir(name);
  run_result r = run_airfight(
      "--headless --scene test --mission 5 --autopilot --seed 11 "
      "--seconds 40 --content-dir " +
      content.string() + " --data-dir " + data.string());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  json summary = json::parse(r.out.substr(r.out.find_last_of('{')));
  summary.erase("wall_seconds");
  summary.erase("objects");  // the markers and arrows are objects too
  return summary;
}

TEST(presentation_sortie, a_boss_sortie_ends_with_the_same_summary_and_state_hash_without_them) {
  auto bare = fresh_dir("bare-content");
  std::filesystem::copy(AIRFIGHT_CONTENT_DIR, bare, std::filesystem::copy_options::recursive);
  strip_presentation(bare / "scenes/test.json");
  const json with = sortie(AIRFIGHT_CONTENT_DIR, "with-presentation");
  const json without = sortie(bare, "without-presentation");
  EXPECT_EQ(with, without);
  EXPECT_GT(with["kills"].get<int>(), 0) << "the sortie got somewhere";
}

}  // namespace
}  // namespace af::e2e
