// A damaged content folder ends the run with exit 1 and one line naming file, object and field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.h"
#include "platform/core/content_hash.h"

namespace af::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One damaged folder and the refusal it must cause, used by both parameterised suites. The name
// also becomes part of the test's name and of its folders, so it keeps to letters, digits and
// underscores and is unique within its suite.
struct bad_folder {
  const char* name;
  std::map<std::string, std::string> files;  // path under the content folder -> text
  std::string message;                       // after the scene file's full path
  std::string detail = "";                   // further on in the message
};
// GoogleTest finds this overload by its name and prints the case with it, so a failure shows the
// short name and not the file texts, one of which is 30000 objects deep.
void PrintTo(const bad_folder& c, std::ostream* os) { *os << c.name; }

// Depth 2 gives {"objects": [{"name": "n", "children": [{"name": "n", "children": []}]}]}. Each
// step opens an object and a list, two levels of JSON, so a limit of 256 levels is passed after
// about 128 objects, long before 30000.
std::string deep_children(int depth) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

class bad_content_run : public ::testing::TestWithParam<bad_folder> {};

TEST_P(bad_content_run, exits_1_saying_where) {
  // Folders named after the case keep the cases apart, even when they run at the same time.
  auto content = fresh_dir(std::string("content-") + GetParam().name);
  auto data = fresh_dir(std::string("content-data-") + GetParam().name);
  for (const auto& [file, text] : GetParam().files) {
    std::filesystem::create_directories((content / file).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game starts.
    std::ofstream(content / file) << text;
  }
  // 2>&1 puts the error line into the captured output, where the checks below look for it.
  run_result r = run_airfight("--headless --content-dir " + content.string() + " --data-dir " +
                              data.string() + " --scene s 2>&1");
  EXPECT_EQ(r.exit_code, 1);
  // The message opens with the scene's path even when the fault lies in a template. For the
  // template that refers to itself, the scene's place comes first, and `detail` then covers the
  // template's own file and field.
  EXPECT_THAT(r.out, HasSubstr("airfight: " + (content / "scenes/s.json").string() + ": " +
                               GetParam().message));
  EXPECT_THAT(r.out, HasSubstr(GetParam().detail));
  std::filesystem::remove_all(content);
  std::filesystem::remove_all(data);
}

// The expected paths read object, then #component, then .field, as in /Cam#camera.field_of_view,
// with [0] for a place in a list. The very deep case expects a path whose front is cut to "...".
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

// The shipped recipe of one aircraft under the name "plane", with the first `from` of its text
// replaced by `to`; with no `from`, its fuselage a list.
std::string recipe_text(const std::string& from, const std::string& to) {
  // Starting from a shipped recipe means that the one edit made here should be the only fault in
  // the file.
  std::ifstream in(std::string(AIRFIGHT_CONTENT_DIR) + "/meshes/player_0.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  // Matches the file name plane.json under which the cases store the recipe.
  doc["name"] = "plane";
  if (from.empty()) doc["fuselage"] = nlohmann::json::array();
  // dump() writes no spaces and sorts the keys, so `from` has to be spelled that way, as in
  // "name": with nothing after the colon.
  std::string text = doc.dump();
  if (from.empty()) return text;
  // The edit is made on the text because a parsed document could hold neither 1e400 nor a key
  // given twice. Replacing "length": with "length":1e400,"x": turns "length":5 into
  // "length":1e400,"x":5, so the old value moves to a new key and the syntax stays whole. If
  // `from` does not occur, the recipe comes back undamaged.
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A valid scene for the run to start in, so that the refusal can only come from the other file.
const char* const plain_scene = R"({"objects": [{"name": "Cam"}]})";

// Every file of the content is read before the first frame, headless too: a fault in one the
// run would only reach later (a recipe only a window draws, a scene after the menu) ends it at
// once, naming that file.
class content_checked_at_start : public ::testing::TestWithParam<bad_folder> {};

// Unlike the suite above, the scene that is asked for is sound, and the message must open with the
// path of the damaged file itself.
TEST_P(content_checked_at_start, exits_1_naming_the_file_and_the_field) {
  auto content = fresh_dir(std::string("checked-") + GetParam().name);
  auto data = fresh_dir(std::string("checked-data-") + GetParam().name);
  std::filesystem::create_directories(content / "scenes");
  std::ofstream(content / "scenes/s.json") << plain_scene;
  std::string broken;
  for (const auto& [file, text] : GetParam().files) {
    std::filesystem::create_directories((content / file).parent_path());
    std::ofstream(content / file) << text;
    // Ends up as the last file in path order. Each case here has a single file, so that is the
    // damaged one; a case with more would have to say which file is at fault.
    broken = (content / file).string();
  }
  // The one second limit ends the run soon if the damaged file is let through by mistake.
  run_result r = run_airfight("--headless --content-dir " + content.string() + " --data-dir " +
                              data.string() + " --scene s --seconds 1 2>&1");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("airfight: " + broken + ": " + GetParam().message));
  EXPECT_THAT(r.out, Not(HasSubstr("\"scene\"")));  // no summary: the run never started
  std::filesystem::remove_all(content);
  std::filesystem::remove_all(data);
}

// Neither the scene s nor anything in it refers to these files, so only a check of the whole
// folder can find their faults.
INSTANTIATE_TEST_SUITE_P(
    files, content_checked_at_start,
    ::testing::Values(
        bad_folder{"recipe_with_a_list_for_the_fuselage",
                   {{"meshes/plane.json", recipe_text("", "")}},
                   "fuselage: must be an object"},
        bad_folder{"recipe_with_an_unknown_field",
                   {{"meshes/plane.json", recipe_text("\"name\":", "\"wingz\":1,\"name\":")}},
                   "wingz: unknown field"},
        bad_folder{"recipe_with_a_number_beyond_a_double",
                   {{"meshes/plane.json", recipe_text("\"length\":", "\"length\":1e400,\"x\":")}},
                   "not valid JSON at .fuselage.length: number overflow parsing '1e400'"},
        bad_folder{
            "recipe_with_a_key_given_twice",
            {{"meshes/plane.json", recipe_text("\"name\":", "\"name\":\"plane\",\"name\":")}},
            "not valid JSON at .name: the key is given twice"},
        bad_folder{"text_with_a_number_beyond_a_double",
                   {{"text/en.json", R"({"升级": 1e400})"}},
                   "not valid JSON at .升级: number overflow parsing '1e400'"},
        bad_folder{"text_given_twice",
                   {{"text/en.json", R"({"升级": "UPGRADE", "升级": "SORTIE"})"}},
                   "not valid JSON at .升级: the key is given twice"},
        bad_folder{
            "a_scene_the_run_has_not_reached",
            {{"scenes/later.json",
              R"({"objects": [{"name": "Cam", "components": [{"type": "camera", "far_clip": -1}]}]})"}},
            "/Cam#camera.far_clip: expected a number"},
        bad_folder{
            "a_template_no_scene_places",
            {{"templates/fast.json",
              R"({"objects": [{"name": "fast", "components": [{"type": "plane_sys", "plane_speed": 3.4e38}]}]})"}},
            "/fast#plane_sys.plane_speed: expected a number from 0 to "}),
    [](const auto& info) { return std::string(info.param.name); });


// A start keeps the verdict of a content check that passed, so the next start over the same
// folder skips it; an edit to any file is checked again, whatever was kept.
class kept_verdict : public ::testing::Test {
 protected:
  // Gives each test its own content, data and cache folders, so a verdict kept by one test cannot
  // spare the check in another. The game inherits XDG_CACHE_HOME from this process and keeps its
  // list below that folder.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    content_ = fresh_dir("kept-" + name);
    data_ = fresh_dir("kept-data-" + name);
    cache_ = fresh_dir("kept-cache-" + name);
    const char* before = std::getenv("XDG_CACHE_HOME");
    // Copied, because the pointer from getenv may no longer be valid after setenv. The optional
    // stays unset when the variable did not exist.
    if (before) cache_before_ = before;
    ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    std::filesystem::create_directories(content_ / "scenes");
    write("scenes/s.json", plain_scene);
    write("scenes/later.json", good_later);
  }
  // Puts the variable back as it was, removing it if it was not set before, since later tests in
  // this process and the runs they start would see it.
  void TearDown() override {
    if (cache_before_)
      ::setenv("XDG_CACHE_HOME", cache_before_->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
    for (const auto& d : {content_, data_, cache_}) std::filesystem::remove_all(d);
  }
  // Replaces the whole file and closes it before returning, so the next start reads the new text.
  void write(const std::string& file, const std::string& text) {
    std::ofstream(content_ / file, std::ios::binary | std::ios::trunc) << text;
  }
  // A folder written moments ago is checked at every start and kept at none.
  static void let_the_files_settle() {
    // Waits a little longer than the settling time, so that the next start may keep its verdict. A
    // test that needs a kept verdict has to call this after its last write.
    std::this_thread::sleep_for(content_stamp_settle + std::chrono::milliseconds(100));
  }
  // The run's output with its log after it.
  run_result start() {
    const auto log = data_ / "run.log";
    // Removes the log of the start before, so its "content checked" line cannot be taken for this
    // one's.
    std::filesystem::remove(log);
    run_result r =
        run_airfight("--headless --content-dir " + content_.string() + " --data-dir " +
                     data_.string() + " --log " + log.string() + " --scene s --seconds 0 2>&1");
    std::ifstream in(log);
    r.out += std::string(std::istreambuf_iterator<char>(in), {});
    return r;
  }

  // The two texts differ only in far_clip: 500 is accepted and -1 is refused.
  static constexpr const char* good_later =
      R"({"objects": [{"name": "Cam", "components": [{"type": "camera", "far_clip": 500}]}]})";
  static constexpr const char* broken_later =
      R"({"objects": [{"name": "Cam", "components": [{"type": "camera", "far_clip": -1}]}]})";
  std::filesystem::path content_, data_, cache_;
  std::optional<std::string> cache_before_;
};

// The log tells the starts apart: both of the first two exit with 0, but only the second may
// report the content as unchanged.
TEST_F(kept_verdict, spares_the_check_of_an_unchanged_folder_and_never_hides_an_edit) {
  let_the_files_settle();
  run_result first = start();
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_THAT(first.out, HasSubstr("content checked"));
  run_result again = start();
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_THAT(again.out, HasSubstr("content unchanged since its last check"));

  write("scenes/later.json", broken_later);
  const std::string refusal =
      "airfight: " + (content_ / "scenes/later.json").string() + ": /Cam#camera.far_clip";
  for (int run = 0; run < 2; ++run) {  // a refusal is never kept as a pass
    run_result edited = start();
    EXPECT_EQ(edited.exit_code, 1) << edited.out;
    EXPECT_THAT(edited.out, HasSubstr(refusal));
  }

  // The text is the same as the one that passed at first, yet a full check is expected, because
  // the file has only just been written.
  write("scenes/later.json", good_later);
  run_result mended = start();
  EXPECT_EQ(mended.exit_code, 0) << mended.out;
  EXPECT_THAT(mended.out, HasSubstr("content checked"));
}

TEST_F(kept_verdict, a_damaged_list_is_noted_and_the_content_checked_in_full) {
  let_the_files_settle();
  // This start has to pass and keep its verdict, so that there is a list to damage.
  EXPECT_EQ(start().exit_code, 0);
  const auto list = cache_ / "airfight" / "checked_content";
  std::ofstream(list, std::ios::binary | std::ios::app) << "not a pass\n";
  // With the content broken as well, exit 1 proves that the check really ran and that the damaged
  // list was not taken as a pass.
  write("scenes/later.json", broken_later);
  run_result r = start();
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("airfight: " + list.string() +
                               ": line 3 (\"not a pass\") is not a build id and a content stamp; "
                               "it is ignored and the content checked again"));
  EXPECT_THAT(r.out, HasSubstr((content_ / "scenes/later.json").string() + ": /Cam#camera"));
}

}  // namespace
}  // namespace af::e2e
