/*
 * Checks that instantiating a tree of scene objects gives an independent copy: a reference between
 * members of the tree is redirected to the matching member of the copy, and one that leaves the
 * tree keeps its target. The fixture writes one JSON tree both as a template and as a scene, and
 * the parameterised tests run once on each, so both kinds of original must copy alike. Results are
 * read through the probe and crew components and through the journal, emptied after the scene has
 * loaded. The last test checks the plan's own order, parent indices and member numbers.
 */
#include "platform/core/copy_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/test_components.h"

namespace af {
namespace {

using ::testing::ElementsAre;
using testing::journal;
using testing::probe;

// Beside probe: a list of objects and a reference to a component of its own kind.
class crew : public typed_component<crew> {
 public:
  // The JSON below uses this name both as a component's "type" and after the # of a reference.
  static constexpr const char* type_name = "test_crew";
  std::vector<object_ref> parts;
  ref<crew> lead;
  static void describe(describer<crew>& d) {
    d.field("parts", &crew::parts).field("lead", &crew::lead);
  }
};

// An aircraft-like tree: references up, down and across it, to a template outside it, nested
// children, tags, an inactive part and a disabled component.
constexpr const char* plane_tree = R"({"name": "plane", "tag": "Player", "position": [1, 2, 3],
  "components": [
    {"type": "test_probe", "label": "root", "target": "@gun/barrel", "peer": "@gun#test_probe"},
    {"type": "test_crew", "parts": ["@gun", "$other", "@wing", "@gun/barrel"],
     "lead": "@gun/barrel#test_crew"}],
  "children": [
    {"name": "gun", "components": [
       {"type": "test_probe", "label": "gun", "target": "$other", "peer": "@..#test_probe"},
       {"type": "test_probe", "label": "spare", "enabled": false}],
     "children": [{"name": "barrel", "tag": "muzzle", "position": [0, 0, 4], "components": [
       {"type": "test_probe", "label": "barrel", "target": "@.."},
       {"type": "test_crew", "lead": "@../..#test_crew"}]}]},
    {"name": "wing", "active": false, "components": [
       {"type": "test_probe", "label": "wing", "target": "@../gun", "peer": "@../gun/barrel#test_probe"}]}]})";

enum class source { stored_template, scene_tree };

struct source_case {
  const char* name;
  source from;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// source_case.
void PrintTo(const source_case& c, std::ostream* os) { *os << c.name; }

class copy_plan_test : public ::testing::TestWithParam<source_case> {
 protected:
  // Order matters: the component types are requested before any JSON names them, and the
  // directories and files exist before the world is built on them.
  void SetUp() override {
    component_type_of<probe>();
    component_type_of<crew>();
    std::filesystem::create_directories(dir / "templates");
    std::filesystem::create_directories(dir / "scenes");
    write("templates/other.json", R"({"objects": [{"name": "other"}]})");
    write("templates/plane.json", std::string(R"({"objects": [)") + plane_tree + "]}");
    write("scenes/s.json", std::string(R"({"objects": [)") + plane_tree + "]}");
    w = std::make_unique<world>(dir);
    w->log.capture = true;
    w->load_scene_now("s");
    // Drops whatever loading the scene wrote, so the journal holds only what a test's own copies
    // add.
    journal().clear();
  }
  // The world goes first, so it never outlives the directory it was built on.
  void TearDown() override {
    w.reset();
    std::filesystem::remove_all(dir);
  }
  // The file is relative to dir, and its directory must already exist, since an ofstream creates
  // only the file.
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(dir / file) << text;
  }

  scene_object& original() {
    return GetParam().from == source::stored_template ? w->template_named("plane")
                                                      : *w->find("/plane");
  }
  // The given place replaces the root's own [1, 2, 3]; the rotation is the identity, with w first.
  scene_object* copy() { return w->instantiate(original(), {10, 0, 0}, quat(1, 0, 0, 0)); }

  // The process id keeps test processes running side by side apart; tests within one process reuse
  // the path in turn, after TearDown has removed it.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("af-copy-plan-" + std::to_string(::getpid()));
  std::unique_ptr<world> w;
};

struct parts {
  scene_object* root;
  scene_object* gun;
  scene_object* barrel;
  scene_object* wing;
};

// The paths are relative to the root passed in, so the same lookup serves an original and its
// copies.
parts parts_of(scene_object* root) {
  return {root, root->find_child("gun"), root->find_child("gun/barrel"), root->find_child("wing")};
}

// The gun carries two probes, and the tests rely on getting the first, labelled "gun", not the
// disabled "spare".
probe* probe_of(scene_object* o) { return o->get_component<probe>(); }

TEST_P(copy_plan_test, references_inside_the_tree_point_into_the_copy_and_outside_ones_stay) {
  parts c = parts_of(copy());
  ASSERT_TRUE(c.gun && c.barrel && c.wing);
  scene_object& other = w->template_named("other");
  EXPECT_EQ(probe_of(c.root)->target.get(), c.barrel);
  EXPECT_EQ(probe_of(c.root)->peer.get(), probe_of(c.gun));
  EXPECT_EQ(probe_of(c.gun)->target.get(), &other);
  EXPECT_EQ(probe_of(c.gun)->peer.get(), probe_of(c.root));
  EXPECT_EQ(probe_of(c.barrel)->target.get(), c.gun);
  EXPECT_EQ(probe_of(c.wing)->target.get(), c.gun);
  EXPECT_EQ(probe_of(c.wing)->peer.get(), probe_of(c.barrel));
  auto* root_crew = c.root->get_component<crew>();
  auto* barrel_crew = c.barrel->get_component<crew>();
  std::vector<scene_object*> listed;
  // The list mixes members of the tree with the outside template, so each entry must be resolved
  // by itself and keep its position.
  for (const object_ref& r : root_crew->parts) listed.push_back(r.get());
  EXPECT_THAT(listed, ElementsAre(c.gun, &other, c.wing, c.barrel));
  EXPECT_EQ(root_crew->lead.get(), barrel_crew);
  EXPECT_EQ(barrel_crew->lead.get(), root_crew);
}

// Two copies in a row show that the second refers neither to the first nor to the original, and
// that making it redirects nothing in either of them.
TEST_P(copy_plan_test, every_copy_refers_to_itself_and_the_original_is_left_as_it_was) {
  parts first = parts_of(copy());
  parts second = parts_of(copy());
  EXPECT_EQ(probe_of(second.root)->target.get(), second.barrel);
  EXPECT_EQ(probe_of(second.wing)->peer.get(), probe_of(second.barrel));
  EXPECT_EQ(second.barrel->get_component<crew>()->lead.get(), second.root->get_component<crew>());
  EXPECT_EQ(probe_of(first.root)->target.get(), first.barrel);
  parts o = parts_of(&original());
  EXPECT_EQ(probe_of(o.root)->target.get(), o.barrel);
  EXPECT_EQ(probe_of(o.wing)->peer.get(), probe_of(o.barrel));
}

TEST_P(copy_plan_test, the_copy_keeps_names_tags_places_active_flags_and_disabled_components) {
  // The loaded scene has a muzzle of its own in both parameter runs, so the expected list is the
  // earlier one with the copied barrel at its end.
  const std::vector<scene_object*> muzzles_before = w->find_all_with_tag("muzzle");
  parts c = parts_of(copy());
  EXPECT_EQ(c.root->tag(), "Player");
  EXPECT_EQ(c.barrel->tag(), "muzzle");
  std::vector<scene_object*> muzzles = muzzles_before;
  muzzles.push_back(c.barrel);
  EXPECT_EQ(w->find_all_with_tag("muzzle"), muzzles);
  // The barrel sits at [0, 0, 4] below a gun without a position, so with the root at (10, 0, 0) it
  // lands at (10, 0, 4).
  EXPECT_NEAR(glm::length(c.barrel->position() - vec3(10, 0, 4)), 0, 1e-5);
  EXPECT_TRUE(c.gun->active_self());
  EXPECT_FALSE(c.wing->active_self());
  ASSERT_EQ(c.gun->components().size(), 2u);
  EXPECT_TRUE(c.gun->components()[0]->enabled());
  EXPECT_FALSE(c.gun->components()[1]->enabled());
  EXPECT_EQ(c.root->children().size(), 2u);
  EXPECT_EQ(c.root->children()[0], c.gun);
}

// Serial numbers show the order of creation, the journal the order of waking. The disabled "spare"
// and the probe on the inactive wing are woken as well.
TEST_P(copy_plan_test, objects_are_made_and_woken_depth_first_as_the_tree_is_laid_out) {
  parts c = parts_of(copy());
  EXPECT_LT(c.root->serial(), c.gun->serial());
  EXPECT_LT(c.gun->serial(), c.barrel->serial());
  EXPECT_LT(c.barrel->serial(), c.wing->serial());
  EXPECT_THAT(journal(),
              ElementsAre("root:awake", "gun:awake", "spare:awake", "barrel:awake", "wing:awake"));
}

TEST_P(copy_plan_test, a_copy_reads_the_values_the_original_holds_now) {
  copy();  // a stored template has its plan in use from here on
  parts o = parts_of(&original());
  scene_object& other = w->template_named("other");
  probe_of(o.gun)->label = "changed";
  o.barrel->set_tag("bore");
  o.wing->set_active(true);
  // References moved to other members of the tree, out of it and into it.
  probe_of(o.root)->target = o.wing;
  probe_of(o.root)->peer = probe_of(o.wing);
  // The barrel's target was the gun, inside the tree, and now leaves it; the gun's was outside and
  // now points in. Remembering from the first copy which references are internal would get both
  // wrong.
  probe_of(o.barrel)->target = &other;
  probe_of(o.gun)->target = o.root;
  parts c = parts_of(copy());
  EXPECT_EQ(probe_of(c.gun)->label, "changed");
  EXPECT_EQ(c.barrel->tag(), "bore");
  EXPECT_TRUE(c.wing->active_self());
  EXPECT_EQ(probe_of(c.root)->target.get(), c.wing);
  EXPECT_EQ(probe_of(c.root)->peer.get(), probe_of(c.wing));
  EXPECT_EQ(probe_of(c.barrel)->target.get(), &other);
  EXPECT_EQ(probe_of(c.gun)->target.get(), c.root);
}

// The lambda ends each test's name with the case name, which GoogleTest limits to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(sources, copy_plan_test,
                         ::testing::Values(source_case{"stored_template", source::stored_template},
                                           source_case{"scene_tree", source::scene_tree}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(copy_plan, lays_the_tree_out_depth_first_with_each_object_after_its_parent) {
  scene_object root("root", nullptr);
  scene_object a("a", nullptr);
  scene_object a1("a1", nullptr);
  scene_object b("b", nullptr);
  a.set_parent(&root, false);
  a1.set_parent(&a, false);
  b.set_parent(&root, false);
  root.add_component<probe>();
  a1.add_component<probe>();
  a1.add_component<crew>();
  copy_plan plan(root);
  std::vector<std::string> names;
  std::vector<std::uint32_t> parents;
  for (const copy_plan::object_step& s : plan.objects()) {
    names.push_back(s.source->name());
    parents.push_back(s.parent);
  }
  EXPECT_THAT(names, ElementsAre("root", "a", "a1", "b"));
  // A parent is given as an index into the same list and is smaller than the child's own, so it
  // has been made by the time the child needs it. The root has none.
  EXPECT_THAT(parents, ElementsAre(copy_plan::none, 0u, 1u, 0u));
  EXPECT_EQ(plan.component_count(), 3u);
  // Objects first, then components in the order the copy makes them.
  EXPECT_EQ(plan.member_of(a1.handle()), 2u);
  // Objects and components share one numbering: the four objects take 0 to 3, the root's probe 4,
  // and the probe and crew of a1 take 5 and 6.
  EXPECT_EQ(plan.member_of(root.components()[0]->handle()), 4u);
  EXPECT_EQ(plan.member_of(a1.components()[1]->handle()), 6u);
  scene_object stranger("stranger", nullptr);
  EXPECT_EQ(plan.member_of(stranger.handle()), copy_plan::none);
  EXPECT_EQ(plan.member_of(raw_handle{}), copy_plan::none);
}

}  // namespace
}  // namespace af
