#include "platform/core/content_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/test_components.h"
#include "test_world.h"

namespace af {
namespace {

using testing::probe;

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
    const char* message;
  };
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
    test_world t;
    std::string error;
    try {
      load(t, r.text);
    } catch (const content_error& e) {
      error = e.what();
    }
    if (*r.message == 0)
      EXPECT_EQ(error, "");
    else
      EXPECT_EQ(error.substr(0, std::string(r.message).size()), r.message);
  }
}

TEST(content_loader, every_shipped_scene_and_template_loads) {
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
  auto dir = std::filesystem::temp_directory_path() / ("af-content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "templates");
  std::filesystem::create_directories(dir / "scenes");
  auto write = [&](const std::string& file, const std::string& text) {
    std::ofstream(dir / file) << text;
  };
  write("templates/thing.json", R"({"objects": [{"name": "thing", "tag": "explo",
      "components": [{"type": "test_probe", "target": "@part"}], "children": [{"name": "part"}]}]})");
  write("scenes/s.json", R"({"objects": [{"name": "holder", "children": [
      {"template": "thing", "name": "copy", "position": [0, 5, 0]}]}]})");
  write("templates/nested.json", R"({"objects": [{"template": "thing"}]})");
  component_type_of<testing::probe>();
  {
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
