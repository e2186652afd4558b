// A damaged content folder ends the run with exit 1 and one line naming file, object and field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "e2e/run_binary.h"

namespace af::e2e {
namespace {

using ::testing::HasSubstr;

struct bad_folder {
  const char* name;
  std::map<std::string, std::string> files;  // path under the content folder -> text
  std::string message;                       // after the scene file's full path
  std::string detail = "";                   // further on in the message
};
void PrintTo(const bad_folder& c, std::ostream* os) { *os << c.name; }

std::string deep_children(int depth) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

class bad_content_run : public ::testing::TestWithParam<bad_folder> {};

TEST_P(bad_content_run, exits_1_saying_where) {
  auto content = fresh_dir(std::string("content-") + GetParam().name);
  auto data = fresh_dir(std::string("content-data-") + GetParam().name);
  for (const auto& [file, text] : GetParam().files) {
    std::filesystem::create_directories((content / file).parent_path());
    std::ofstream(content / file) << text;
  }
  run_result r = run_airfight("--headless --content-dir " + content.string() + " --data-dir " +
                              data.string() + " --scene s 2>&1");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("airfight: " + (content / "scenes/s.json").string() + ": " +
                               GetParam().message));
  EXPECT_THAT(r.out, HasSubstr(GetParam().detail));
  std::filesystem::remove_all(content);
  std::filesystem::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(
    folders, bad_content_run,
    ::testing::Values(
        bad_folder{
            "field_out_of_range",
            {{"scenes/s.json",
              R"({"objects": [{"name": "Cam", "components": [{"type": "camera", "field_of_view": 500}]}]})"}},
            "/Cam#camera.field_of_view: expected a number from 1 to 179, not 500"},
        bad_folder{
            "number_beyond_a_double",
            {{"scenes/s.json",
              R"({"objects": [{"name": "Cam", "components": [{"type": "camera", "far_clip": 1e309}]}]})"}},
            "not valid JSON at /Cam#camera.far_clip: number overflow parsing '1e309'"},
        bad_folder{"children_30000_deep",
                   {{"scenes/s.json", deep_children(30000)}},
                   "not valid JSON at .../n/n/n",
                   "/n/[0]: nested deeper than 256 levels"},
        bad_folder{
            "template_referring_to_itself",
            {{"scenes/s.json",
              R"({"objects": [{"name": "waves", "components": [{"type": "born_enemy", "enemy_all": ["$self"]}]}]})"},
             {"templates/self.json",
              R"({"objects": [{"name": "self", "components": [{"type": "born_enemy", "enemy_all": ["$self"]}]}]})"}},
            "/waves#born_enemy.enemy_all[0]: ",
            "self.json: /self#born_enemy.enemy_all[0]: templates refer to each other: "
            "self -> self"},
        bad_folder{
            "missing_template",
            {{"scenes/s.json",
              R"({"objects": [{"name": "holder", "children": [{"template": "gone", "name": "copy"}]}]})"}},
            "/holder/copy.template: no template \"gone\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace af::e2e
