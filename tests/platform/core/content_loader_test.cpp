/*
 * Loads scenes and templates from JSON and checks the objects that result or the error that is
 * thrown. Short texts go through load() into a test world; tests about files that refer to each
 * other write a content folder of their own and open a world on it. Errors are compared as text,
 * because the place they name matters as much as the failure: file, object path, component, field
 * and item. Two component types carry the field tests: probe, from the shared test code, and
 * sample, defined here with its limits. Each is asked for before a load that names it.
 */
#include "platform/core/content_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>

#include "platform/test_components.h"
#include "test_world.h"

namespace af {
namespace {

using testing::probe;

// Returns the top-level objects; children are reached through them. The callback creates each
// object in the test's world under the parent the loader gives. "fixture.json" is only a label,
// which the error messages start with.
std::vector<scene_object*> load(test_world& t, const std::string& text) {
  component_type_of<probe>();
  return content_loader::load_text(
      t.w, text, "fixture.json",
      [&](const std::string& n, scene_object* parent) { return t.w.create_object(n, parent); });
}

TEST(content_loader, builds_objects_fields_and_references) {
  test_world t;
  auto tops = load(t, R"({"objects": [
    {"name": "HUD", "tag": "hud", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "test_probe", "label": "hud", "count": 7,
                     "target": "@grounp0", "peer": "@/Other/deep#test_probe"}],
     "children": [{"name": "grounp0", "active": false}]},
    {"name": "Other", "children": [{"name": "deep", "components": [{"type": "test_probe"}]}]}
  ]})");
  // HUD points at /Other/deep, which comes later in the text, so a reference cannot be settled
  // while its own object is being read. "@grounp0" has no slash after the mark and is looked up
  // from the object that holds the reference; "@/" starts at the top.
  ASSERT_EQ(tops.size(), 2u);
  auto* p = tops[0]->get_component<probe>();
  EXPECT_EQ(p->label, "hud");
  EXPECT_EQ(p->count, 7);
  EXPECT_EQ(p->target.get(), tops[0]->find_child("grounp0"));
  EXPECT_FALSE(p->target->active_self());
  EXPECT_EQ(p->peer.get(), tops[1]->find_child("deep")->get_component<probe>());
  EXPECT_EQ(tops[0]->tag(), "hud");
  EXPECT_NEAR(tops[0]->euler_angles().y, 90, 1e-3);
}

TEST(content_loader, errors_name_the_file_the_object_path_and_the_field) {
  struct row {
    const char* text;
    // Empty when the text must load, otherwise the start of the error.
    const char* message;
  };
  // In the row that must load, "@." names the object itself, which holds the probe that peer
  // needs. The "@/B" row after it finds the object but no probe on it.
  const row rows[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "test_probe", "count": 1.5}]}]})",
       "fixture.json: /A#test_probe.count: expected an integer"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "test_probe", "nope": 1}]}]}]})",
       "fixture.json: /A/B#test_probe.nope: no such field"},
      {R"({"objects": [{"name": "A", "components": [{"type": "warp_drive"}]}]})",
       "fixture.json: /A: unknown component type \"warp_drive\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "test_probe", "target": "@missing"}]}]})",
       "fixture.json: /A#test_probe.target: no object at \"@missing\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "test_probe", "peer": "@."}]}, {"name": "B"}]})",
       ""},
      {R"({"objects": [{"name": "A", "components": [{"type": "test_probe", "peer": "@/B"}]}, {"name": "B"}]})",
       "fixture.json: /A#test_probe.peer: no test_probe on \"@/B\""},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       "fixture.json: /A.position: expected a list of 3 numbers"},
      {R"({"objects": [)", "fixture.json: not valid JSON"},
      {R"({"things": []})", "fixture.json: expected an object with an \"objects\" array"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // A new world for each row keeps an A from one row out of the next row's lookups.
    test_world t;
    std::string error;
    try {
      load(t, r.text);
    } catch (const content_error& e) {
      error = e.what();
    }
    // Only the start is compared, so a row may leave off the end of a message. A load that did not
    // fail leaves error empty and fails the comparison.
    if (*r.message == 0)
      EXPECT_EQ(error, "");
    else
      EXPECT_EQ(error.substr(0, std::string(r.message).size()), r.message);
  }
}

TEST(content_loader, every_shipped_scene_and_template_loads) {
  // One world takes them all in turn, so a scene also has to load after whichever ones the
  // directory listed before it.
  test_world t;
  for (const auto& dir : {"scenes", "templates"}) {
    if (!std::filesystem::is_directory(t.w.content_dir() / dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(t.w.content_dir() / dir)) {
      if (entry.path().extension() != ".json") continue;
      SCOPED_TRACE(entry.path().string());
      std::string name = entry.path().stem().string();
      if (std::string(dir) == "scenes")
        EXPECT_NO_THROW(t.w.load_scene_now(name));
      else
        EXPECT_NO_THROW(t.w.template_named(name));
    }
  }
}

}  // namespace
}  // namespace af

namespace af {
namespace {

TEST(content_loader, scenes_place_template_copies_with_their_own_name_and_position) {
  // The process id keeps runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("af-content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "templates");
  std::filesystem::create_directories(dir / "scenes");
  auto write = [&](const std::string& file, const std::string& text) {
    std::ofstream(dir / file) << text;
  };
  // "@part" is relative to the object that holds the probe, which is what lets a copy find its own
  // child.
  write("templates/thing.json", R"({"objects": [{"name": "thing", "tag": "explo",
      "components": [{"type": "test_probe", "target": "@part"}], "children": [{"name": "part"}]}]})");
  // The copy gives its own name and position; what it does not mention, such as the tag, comes
  // from the template.
  write("scenes/s.json", R"({"objects": [{"name": "holder", "children": [
      {"template": "thing", "name": "copy", "position": [0, 5, 0]}]}]})");
  // A template made of a copy of another template. It is refused when asked for by name; the scene
  // above, which does not use it, still loads.
  write("templates/nested.json", R"({"objects": [{"template": "thing"}]})");
  component_type_of<testing::probe>();
  {
    // The inner block ends the world's life before the folder it reads from is removed.
    world w(dir);
    w.log.capture = true;
    w.load_scene_now("s");
    scene_object* copy = w.find("/holder/copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag(), "explo");
    EXPECT_NEAR(copy->position().y, 5, 1e-5);
    auto* p = copy->get_component<testing::probe>();
    EXPECT_EQ(p->target.get(), copy->find_child("part"));  // points into the copy
    EXPECT_THROW(w.template_named("nested"), content_error);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace af

namespace af {
namespace {

using ::testing::HasSubstr;

// One field of every kind a describe table can hold, some with limits.
class sample : public typed_component<sample> {
 public:
  // The name that content gives in "type" and that errors show after the #.
  static constexpr const char* type_name = "test_sample";
  bool flag = false;
  int count = 0;
  float speed = 0;
  // Has no limit in describe, so only the range of a float bounds it.
  float lift = 0;
  std::string mode = "slow";
  vec2 offset{0};
  vec3 size{1};
  vec4 tint{1};
  std::vector<float> weights;
  object_ref other;
  std::vector<object_ref> others;
  ref<probe> peer;

  // Ties each JSON key to a member, with a limit where one applies. For vectors and lists the
  // limit holds for each item: size [1, 1, -1] fails at size[2]. Limits include their ends, so a
  // speed of 500 loads and 500.5 does not.
  static void describe(describer<sample>& d) {
    d.field("flag", &sample::flag)
        .field("count", &sample::count, at_least(0))
        .field("speed", &sample::speed, between(0, 500))
        .field("lift", &sample::lift)
        .field("mode", &sample::mode, one_of({"slow", "fast"}))
        .field("offset", &sample::offset)
        .field("size", &sample::size, at_least(0))
        .field("tint", &sample::tint, between(0, 1))
        .field("weights", &sample::weights, at_least(0))
        .field("other", &sample::other)
        .field("others", &sample::others)
        .field("peer", &sample::peer);
  }
};

struct bad_content {
  const char* name;
  std::string text;     // a whole file
  std::string message;  // what the error says, from the file's name on
};
void PrintTo(const bad_content& c, std::ostream* os) { *os << c.name; }

// A file whose one object "A" holds a sample with these fields.
std::string sample_with(const std::string& fields) {
  // fields is the inside of a JSON object without its braces, and must not be empty because a
  // comma comes before it. The text "count": -1 gives the component {"type": "test_sample",
  // "count": -1}.
  return R"({"objects": [{"name": "A", "components": [{"type": "test_sample", )" + fields + "}]}]}";
}

// Children nested `depth` levels below a top-level object.
std::string nested(int depth) {
  // nested(1) gives {"objects": [{"name": "n", "children": [{}]}]}. An object and its children
  // list add two levels of JSON, so nested(65) reaches 2 + 2 * 65 + 1 = 133 levels, below the
  // parser's 256, and meets the loader's own limit on children; nested(30000) is stopped by the
  // parser first.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
  text += "{}";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

class content_loader_bad_file : public ::testing::TestWithParam<bad_content> {};

TEST_P(content_loader_bad_file, is_a_content_error_saying_where_and_what) {
  test_world t;
  component_type_of<sample>();
  // Stays empty when the load succeeds, and then none of the expected messages match.
  std::string error;
  try {
    load(t, GetParam().text);
  } catch (const content_error& e) {
    error = e.what();
  }
  EXPECT_THAT(error, HasSubstr(GetParam().message));
}

// Start of a field error: file, path of the object, then the component type after # and the field
// after the dot.
const std::string at_a = "fixture.json: /A#test_sample.";
// An object is shown by name once it has a usable one, otherwise by its index: a name of 5 is
// reported at /[0], a bad tag on A at /A. The number 1 is not taken for true, and 1e39 is refused
// for a scale because it fits a double but not a float. A repeated key and a number beyond a
// double already stop in the JSON parser, hence "not valid JSON" in their messages.
INSTANTIATE_TEST_SUITE_P(
    objects, content_loader_bad_file,
    ::testing::Values(
        bad_content{"name_a_number", R"({"objects": [{"name": 5}]})",
                    "fixture.json: /[0].name: expected a string, not 5"},
        bad_content{"template_a_number", R"({"objects": [{"template": 5}]})",
                    "fixture.json: /[0].template: expected a string, not 5"},
        bad_content{"survive_scene_load_a_string",
                    R"({"objects": [{"name": "A", "survive_scene_load": "yes"}]})",
                    "fixture.json: /A.survive_scene_load: expected true or false, not \"yes\""},
        bad_content{"active_a_number", R"({"objects": [{"name": "A", "active": 1}]})",
                    "fixture.json: /A.active: expected true or false, not 1"},
        bad_content{"tag_a_list", R"({"objects": [{"name": "A", "tag": []}]})",
                    "fixture.json: /A.tag: expected a string, not []"},
        bad_content{"position_item_a_string",
                    R"({"objects": [{"name": "A", "position": [1, "2", 3]}]})",
                    "fixture.json: /A.position[1]: expected a number, not \"2\""},
        bad_content{"scale_beyond_a_float",
                    R"({"objects": [{"name": "A", "scale": [1e39, 1, 1]}]})",
                    "fixture.json: /A.scale[0]: expected a number from -3.40282347e+38 to "
                    "3.40282347e+38, not 1e+39"},
        bad_content{"components_not_a_list",
                    R"({"objects": [{"name": "A", "components": {"type": "test_probe"}}]})",
                    "fixture.json: /A.components: expected a list"},
        bad_content{"component_a_number", R"({"objects": [{"name": "A", "components": [5]}]})",
                    "fixture.json: /A#[0]: expected a component description, not 5"},
        bad_content{"children_not_a_list", R"({"objects": [{"name": "A", "children": 5}]})",
                    "fixture.json: /A.children: expected a list, not 5"},
        bad_content{"child_a_string", R"({"objects": [{"name": "A", "children": ["B"]}]})",
                    "fixture.json: /A/[0]: expected an object description, not \"B\""},
        bad_content{"misspelt_key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
                    "fixture.json: /A: unknown key \"positon\""},
        bad_content{"key_given_twice", R"({"objects": [{"name": "A", "tag": "a", "tag": "b"}]})",
                    "fixture.json: not valid JSON at /A.tag: the key is given twice"},
        bad_content{"key_with_a_control_character",
                    R"({"objects": [{"name": "A", "po\u0001s": 1}]})",
                    "fixture.json: /A: unknown key \"po\\u0001s\""},
        bad_content{"unknown_top_key", R"({"objects": [], "extra": 1})",
                    "fixture.json: unknown key \"extra\""},
        bad_content{"name_with_a_slash", R"({"objects": [{"name": "a/b"}]})",
                    "fixture.json: /[0].name: an object name is not empty"},
        bad_content{"template_copy_in_a_template", R"({"objects": [{"template": "explo"}]})",
                    "fixture.json: /explo: templates cannot hold template copies"},
        bad_content{"number_beyond_a_double", sample_with(R"("speed": 1e309)"),
                    "fixture.json: not valid JSON at /A#test_sample.speed: number overflow "
                    "parsing '1e309'"},
        bad_content{"children_65_deep", nested(65),
                    "fixture.json: " +
                        [] {
                          // Sixty-four names and then an index: the sixty-fifth object is refused
                          // before its name enters the path, so it appears as /[0].
                          std::string p;
                          for (int i = 0; i < 64; ++i) p += "/n";
                          return p;
                        }() +
                        "/[0]: children nested deeper than 64 levels"},
        bad_content{"children_30000_deep", nested(30000),
                    "/n/n/n/[0]: nested deeper than 256 levels"},
        bad_content{
            "unknown_collider_shape",
            R"({"objects": [{"name": "A", "components": [{"type": "collider", "shape": "cone"}]}]})",
            "fixture.json: /A#collider.shape: expected one of sphere, box, heightfield, not "
            "\"cone\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A fraction and a whole number out of range get different messages: 1.5 is "expected an integer",
// while 1e10 is whole and fails on the range. With no limit of its own, as in test_probe's count,
// the range is that of a 32-bit int. A reference can fail on its mark, its object, its component
// type or the type the field takes: "@.#test_sample" names a component that exists, but peer takes
// only a test_probe. A control character in a field name is written out, as \x1b.
INSTANTIATE_TEST_SUITE_P(
    fields, content_loader_bad_file,
    ::testing::Values(
        bad_content{"bool_a_string", sample_with(R"("flag": "yes")"),
                    at_a + "flag: expected true or false, not \"yes\""},
        bad_content{"enabled_a_number", sample_with(R"("enabled": 0)"),
                    at_a + "enabled: expected true or false, not 0"},
        bad_content{"int_a_string", sample_with(R"("count": "3")"),
                    at_a + "count: expected an integer, not \"3\""},
        bad_content{"int_a_fraction", sample_with(R"("count": 1.5)"),
                    at_a + "count: expected an integer, not 1.5"},
        bad_content{"int_2_pow_64_minus_1", sample_with(R"("count": 18446744073709551615)"),
                    at_a + "count: expected an integer of at least 0, not 18446744073709551615"},
        bad_content{"int_1e10", sample_with(R"("count": 1e10)"),
                    at_a + "count: expected an integer of at least 0, not 10000000000.0"},
        bad_content{"negative_count", sample_with(R"("count": -1)"),
                    at_a + "count: expected an integer of at least 0, not -1"},
        bad_content{
            "int_beyond_32_bits",
            R"({"objects": [{"name": "A", "components": [{"type": "test_probe", "count": 2147483648}]}]})",
            "fixture.json: /A#test_probe.count: expected an integer from -2147483648 to "
            "2147483647, not 2147483648"},
        bad_content{"field_name_with_an_escape", sample_with(R"("x\u001by": 1)"),
                    at_a + "x\\x1by: no such field"},
        bad_content{"float_a_string", sample_with(R"("speed": "fast")"),
                    at_a + "speed: expected a number, not \"fast\""},
        bad_content{"float_1e39", sample_with(R"("lift": 1e39)"),
                    at_a + "lift: expected a number from -3.40282347e+38 to 3.40282347e+38, not "
                           "1e+39"},
        bad_content{"negative_speed", sample_with(R"("speed": -1)"),
                    at_a + "speed: expected a number from 0 to 500, not -1"},
        bad_content{"speed_above_its_range", sample_with(R"("speed": 500.5)"),
                    at_a + "speed: expected a number from 0 to 500, not 500.5"},
        bad_content{"text_a_number", sample_with(R"("mode": 5)"),
                    at_a + "mode: expected a string, not 5"},
        bad_content{"text_not_a_choice", sample_with(R"("mode": "warp")"),
                    at_a + "mode: expected one of slow, fast, not \"warp\""},
        bad_content{"vector2_too_short", sample_with(R"("offset": [1])"),
                    at_a + "offset: expected a list of 2 numbers, not [1]"},
        bad_content{"vector3_item_a_bool", sample_with(R"("size": [1, true, 1])"),
                    at_a + "size[1]: expected a number, not true"},
        bad_content{"vector3_item_negative", sample_with(R"("size": [1, 1, -1])"),
                    at_a + "size[2]: expected a number of at least 0, not -1"},
        bad_content{"colour_item_above_one", sample_with(R"("tint": [1, 1, 2, 1])"),
                    at_a + "tint[2]: expected a number from 0 to 1, not 2"},
        bad_content{"list_a_number", sample_with(R"("weights": 5)"),
                    at_a + "weights: expected a list, not 5"},
        bad_content{"list_item_a_string", sample_with(R"("weights": [1, "x"])"),
                    at_a + "weights[1]: expected a number, not \"x\""},
        bad_content{"list_item_negative", sample_with(R"("weights": [1, -2])"),
                    at_a + "weights[1]: expected a number of at least 0, not -2"},
        bad_content{
            "reference_a_number", sample_with(R"("other": 5)"),
            at_a + "other: expected a reference (\"@path\" or \"$template\") or null, not 5"},
        bad_content{"reference_without_a_mark", sample_with(R"("other": "A")"),
                    at_a + "other: references start with @ or $, not \"A\""},
        bad_content{"bare_at", sample_with(R"("other": "@")"),
                    at_a + "other: \"@\" names no object"},
        bad_content{"at_slash_alone", sample_with(R"("other": "@/")"),
                    at_a + "other: no object name after \"@/\""},
        bad_content{"unknown_component_type", sample_with(R"("other": "@/A#no_type")"),
                    at_a + "other: unknown component type \"no_type\""},
        bad_content{"empty_component_type", sample_with(R"("other": "@.#")"),
                    at_a + "other: unknown component type \"\""},
        bad_content{"object_without_the_named_component",
                    sample_with(R"("other": "@/A#test_probe")"),
                    at_a + "other: no test_probe on \"@/A\""},
        bad_content{"reference_list_a_string", sample_with(R"("others": "@.")"),
                    at_a + "others: expected a list, not \"@.\""},
        bad_content{"reference_list_item_a_number", sample_with(R"("others": ["@.", 5])"),
                    at_a + "others[1]: expected a reference"},
        bad_content{"component_of_another_type", sample_with(R"("peer": "@.#test_sample")"),
                    at_a + "peer: expected a test_probe, found test_sample"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(content_loader, fields_in_range_of_every_kind_load) {
  test_world t;
  component_type_of<sample>();
  // Takes values at the ends of their ranges: the largest int, speed at its upper limit, size and
  // tint items at 0.
  auto tops = load(t, sample_with(R"("flag": true, "count": 2147483647, "speed": 500,
      "lift": -3.4e38, "mode": "fast", "offset": [1, 2], "size": [0, 1, 2], "tint": [0, 0.5, 1],
      "weights": [0, 1e30], "other": "@.", "others": ["@/A", null], "peer": null)"));
  auto* s = tops.at(0)->get_component<sample>();
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->count, 2147483647);
  EXPECT_EQ(s->speed, 500);
  EXPECT_EQ(s->mode, "fast");
  // Three numbers are enough for a vec4; the fourth component comes out as 1.
  EXPECT_EQ(s->tint, vec4(0, 0.5f, 1, 1));
  EXPECT_EQ(s->weights, (std::vector<float>{0, 1e30f}));
  EXPECT_EQ(s->other.get(), tops[0]);
  ASSERT_EQ(s->others.size(), 2u);
  EXPECT_EQ(s->others[0].get(), tops[0]);
  // A null in a list of references keeps its place as an empty reference.
  EXPECT_EQ(s->others[1].get(), nullptr);
}

// Scenes and templates in a folder of their own, referring to each other by name.
class content_folder : public ::testing::Test {
 protected:
  // Runs before each test, so the files start out the same. self points at itself, and a and b at
  // each other, which matters only once something refers to them. ok and logo are good files that
  // the refused relative names lead to, so those refusals cannot be put down to a missing file.
  void SetUp() override {
    std::filesystem::create_directories(dir / "templates");
    std::filesystem::create_directories(dir / "scenes");
    write("templates/ok.json", R"({"objects": [{"name": "ok"}]})");
    write("templates/self.json", holding("self", "$self"));
    write("templates/a.json", holding("a", "$b"));
    write("templates/b.json", holding("b", "$a"));
    write("scenes/logo.json", R"({"objects": []})");
    component_type_of<probe>();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One object whose probe has target as its reference. Both strings go into the JSON as they are,
  // so they must not hold quotes or backslashes.
  static std::string holding(const std::string& name, const std::string& target) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "test_probe", "target": ")" + target + R"("}]}]})";
  }
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(dir / file) << text;
  }
  // The error of loading a scene with this text.
  std::string scene_error(const std::string& text) {
    // Replaces the s.json of the call before. The world is built anew for each call, so a row does
    // not meet objects from the last one.
    write("scenes/s.json", text);
    world w(dir);
    w.log.capture = true;
    try {
      w.load_scene_now("s");
    } catch (const content_error& e) {
      return e.what();
    }
    return "";
  }

  // The path is the same for each test in this process, so TearDown has to clear it before the
  // next SetUp.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("af-content-folder-" + std::to_string(::getpid()));
};

TEST_F(content_folder, template_references_stay_in_the_templates_folder_and_end) {
  struct row {
    const char* target;
    std::string message;
  };
  // Errors chain from the scene into the template files: $self fails while self.json is loaded for
  // A, so the place in that file follows the place in the scene. For $a the loop closes in b.json,
  // and the chain reads a -> b -> a. In "$ok#no_type" the template is good and only the component
  // type is unknown.
  const row rows[] = {
      {"$ok", ""},
      {"$self", "s.json: /A#test_probe.target: " + (dir / "templates/self.json").string() +
                    ": /self#test_probe.target: templates refer to each other: self -> self"},
      {"$a", "/a#test_probe.target: " + (dir / "templates/b.json").string() +
                 ": /b#test_probe.target: templates refer to each other: a -> b -> a"},
      {"$nothing", "s.json: /A#test_probe.target: no template \"nothing\""},
      {"$../scenes/logo",
       "s.json: /A#test_probe.target: template name \"../scenes/logo\" is not a plain file name"},
      {"$/etc/passwd", "s.json: /A#test_probe.target: template name \"/etc/passwd\" is not"},
      {"$", "s.json: /A#test_probe.target: template name \"\" is not"},
      {"$ok#no_type", "s.json: /A#test_probe.target: unknown component type \"no_type\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.target);
    std::string error = scene_error(holding("A", r.target));
    if (r.message.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_THAT(error, HasSubstr(r.message));
  }
}

TEST_F(content_folder, a_missing_placed_template_names_the_object_that_placed_it) {
  // A copy is called by its own name when it has one, else by the template's, so the second path
  // holds ../scenes/logo.
  EXPECT_THAT(scene_error(R"({"objects": [{"name": "holder", "children": [
      {"template": "nothing", "name": "copy"}]}]})"),
              HasSubstr("s.json: /holder/copy.template: no template \"nothing\""));
  EXPECT_THAT(scene_error(R"({"objects": [{"template": "../scenes/logo"}]})"),
              HasSubstr("s.json: /../scenes/logo.template: template name \"../scenes/logo\""));
}

TEST_F(content_folder, scene_names_stay_in_the_scenes_folder) {
  world w(dir);
  w.log.capture = true;
  for (const char* name : {"../templates/ok", "/etc/passwd", ""}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(w.load_scene_now(name), content_error);
  }
  // The same world still loads a good scene after three refusals.
  EXPECT_NO_THROW(w.load_scene_now("logo"));
}

}  // namespace
}  // namespace af
