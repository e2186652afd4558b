/*
 * Checks that aircraft recipes written as JSON are read in full, refused with a precise error, or
 * turned into meshes with the right shape and paint. Most tests start from one good recipe and
 * change it, either as a parsed document or as raw text, before handing it to the parser. Refusals
 * must arrive as content_error, with the file name first and the faulty field after it. Other
 * tests go through files: temporary ones for the loader and the mesh library, and the game's own
 * recipes for comparing finished models.
 */
#include "platform/render/aircraft_recipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/content_loader.h"
#include "platform/render/aircraft_mesh.h"
#include "platform/render/mesh_library.h"

namespace af {
namespace {

using json = nlohmann::json;

// AIRFIGHT_CONTENT_DIR has to be defined when this is compiled; the path leads to the game's real
// recipes, not to the temporary ones written by the file tests.
std::filesystem::path meshes_dir() {
  return std::filesystem::path(AIRFIGHT_CONTENT_DIR) / "meshes";
}

// A small propeller aircraft with every part, to break one field at a time.
json good_recipe() {
  // The failing cases lean on these exact values. Three profile sections make two bands, which is
  // why stripe errors speak of 0 to 1, and the text cases search for fragments such as "length":4.
  // Changing a number here can therefore break cases further down.
  return json::parse(R"({
    "name": "sample",
    "paint": {"top": [0.8, 0.8, 0.8, 1], "marking": [[0, 0, 1, 1], [1, 1, 1, 1]]},
    "fuselage": {"length": 4, "sides": 8, "stripes": [1],
                 "profile": [[0.3, 0.3, 0], [0.4, 0.4, 0], [0.2, 0.2, 0.1]]},
    "wings": [{"span": 5, "root_chord": 1.5, "tip_chord": 0.7, "position": [0, -0.2, 0.5],
               "marking": true}],
    "stabilisers": [{"span": 2, "root_chord": 0.7, "tip_chord": 0.4, "position": [0, 0.1, -1.4]}],
    "fins": [{"span": 0.9, "root_chord": 0.8, "tip_chord": 0.4, "sweep": 30,
              "position": [0, 0.3, -1.2]}],
    "canopy": {"position": [0, 0.4, 0.3], "radii": [0.2, 0.25, 0.5]},
    "nacelles": [{"position": [1.2, 0, 1], "length": 1.5, "radius": 0.25}],
    "struts": [{"position": [1.5, -0.2, 0.5], "height": 1}],
    "engine": {"kind": "propeller", "mounts": [[0, 0, 2.05]], "size": 2, "spinner": 0.25}
  })");
}

TEST(aircraft_recipe_test, a_good_recipe_reads_every_part) {
  aircraft_recipe r = parse_aircraft_recipe(good_recipe().dump(), "sample.json");
  EXPECT_EQ(r.name, "sample");
  EXPECT_EQ(r.fuselage.profile.size(), 3u);
  EXPECT_EQ(r.fuselage.stripes, std::vector<int>{1});
  // Stops the test here if the count is wrong, since the next line reads wings[0].
  ASSERT_EQ(r.wings.size(), 1u);
  EXPECT_TRUE(r.wings[0].marking);
  EXPECT_EQ(r.engine.kind, aircraft_recipe::engine_kind::propeller);
  EXPECT_EQ(r.engine.mounts, std::vector<vec3>{vec3(0, 0, 2.05f)});
  EXPECT_EQ(r.paint.marking_outer, vec4(0, 0, 1, 1));
  EXPECT_EQ(r.paint.stripe, r.paint.top);  // unset colours follow the top
}

// One way to damage the good recipe, with the complaint it must cause. Each case should introduce
// a single fault, so that the expected message cannot be hidden by another one.
struct bad_recipe {
  const char* name;
  // Edits the document in place; the test hands it a freshly built copy, so no case sees the
  // damage of another.
  std::function<void(json&)> spoil;
  const char* message;  // what the error must say, after the file name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// bad_recipe. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const bad_recipe& c, std::ostream* os) { *os << c.name; }

class bad_recipe_test : public ::testing::TestWithParam<bad_recipe> {};

TEST_P(bad_recipe_test, is_refused_naming_the_file_and_the_field) {
  json doc = good_recipe();
  GetParam().spoil(doc);
  try {
    parse_aircraft_recipe(doc.dump(), "meshes/sample.json");
    // Reached only if the parser returns normally. An exception of another type is not caught
    // below and fails the test as well.
    FAIL() << "accepted";
  } catch (const content_error& e) {
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the file name.
    EXPECT_EQ(std::string(e.what()).rfind("meshes/sample.json: ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// The lambda at the end turns each case name into part of the test name, so names must be unique
// and use only letters, digits and underscores. Several cases work by leaving the rest alone:
// jet_with_spinner changes just the kind, so the spinner already there becomes the fault, and
// misspelt_field keeps "wings" so that only the extra key is wrong.
INSTANTIATE_TEST_SUITE_P(
    cases, bad_recipe_test,
    ::testing::Values(
        bad_recipe{"no_fuselage", [](json& d) { d.erase("fuselage"); }, "fuselage: missing"},
        bad_recipe{"misspelt_field", [](json& d) { d["wing"] = d["wings"]; },
                   "wing: unknown field"},
        bad_recipe{"no_wings", [](json& d) { d["wings"] = json::array(); },
                   "wings: needs at least one"},
        bad_recipe{"negative_span", [](json& d) { d["wings"][0]["span"] = -1; },
                   "wings[0].span: must be within"},
        bad_recipe{"span_as_text", [](json& d) { d["wings"][0]["span"] = "wide"; },
                   "wings[0].span: must be a number"},
        bad_recipe{"unknown_surface_field", [](json& d) { d["fins"][0]["rake"] = 3; },
                   "fins[0].rake: unknown field"},
        bad_recipe{"short_section",
                   [](json& d) {
                     d["fuselage"]["profile"][1] = {0.4, 0.4};
                   },
                   "fuselage.profile[1]: must be 3 numbers"},
        bad_recipe{"one_section",
                   [](json& d) {
                     d["fuselage"]["profile"] = {{0.3, 0.3, 0}};
                   },
                   "fuselage.profile: needs at least two sections"},
        bad_recipe{"too_many_sides", [](json& d) { d["fuselage"]["sides"] = 40; },
                   "fuselage.sides: must be within"},
        bad_recipe{"fractional_sides", [](json& d) { d["fuselage"]["sides"] = 8.5; },
                   "fuselage.sides: must be a whole number"},
        bad_recipe{"stripe_past_the_tail", [](json& d) { d["fuselage"]["stripes"] = {5}; },
                   "fuselage.stripes: must be band numbers 0 to 1"},
        bad_recipe{"bright_paint",
                   [](json& d) {
                     d["paint"]["top"] = {1.5, 1, 1, 1};
                   },
                   "paint.top: colour parts must be within 0 to 1"},
        bad_recipe{"one_marking_colour",
                   [](json& d) {
                     d["paint"]["marking"] = {{1, 1, 1, 1}};
                   },
                   "paint.marking: must be two colours"},
        bad_recipe{"flat_canopy",
                   [](json& d) {
                     // Only the middle radius is 0, so checking just the first or the last would
                     // not catch it.
                     d["canopy"]["radii"] = {0.2, 0, 0.5};
                   },
                   "canopy.radii: must be above 0"},
        bad_recipe{"rocket_engine", [](json& d) { d["engine"]["kind"] = "rocket"; },
                   "engine.kind: must be \"propeller\" or \"jet\", not \"rocket\""},
        bad_recipe{"propeller_without_spinner", [](json& d) { d["engine"].erase("spinner"); },
                   "engine.spinner: missing"},
        bad_recipe{"jet_with_spinner", [](json& d) { d["engine"]["kind"] = "jet"; },
                   "engine.spinner: only propellers have one"},
        bad_recipe{"no_mounts", [](json& d) { d["engine"]["mounts"] = json::array(); },
                   "engine.mounts: needs at least one"},
        bad_recipe{"mount_not_a_point", [](json& d) { d["engine"]["mounts"][0] = 2; },
                   "engine.mounts[0]: must be 3 numbers"},
        bad_recipe{"nacelle_without_radius", [](json& d) { d["nacelles"][0].erase("radius"); },
                   "nacelles[0].radius: missing"},
        bad_recipe{"no_name", [](json& d) { d["name"] = ""; }, "name: must be a non-empty string"},
        bad_recipe{"fuselage_a_list", [](json& d) { d["fuselage"] = json::array(); },
                   "fuselage: must be an object"},
        bad_recipe{"the_recipe_a_list", [](json& d) { d = json::array({d}); },
                   "must be an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults of the text itself, which a parsed document cannot show: each replaces the first
// `from` of the good recipe's text with `to`.
struct bad_recipe_text {
  const char* name;
  // Must match the output of dump() exactly: no spaces, and keys in sorted order rather than in
  // the order the recipe is written.
  const char* from;
  const char* to;
  const char* message;
};
void PrintTo(const bad_recipe_text& c, std::ostream* os) { *os << c.name; }

class bad_recipe_text_test : public ::testing::TestWithParam<bad_recipe_text> {};

TEST_P(bad_recipe_text_test, is_refused_naming_the_file_and_the_field) {
  std::string text = good_recipe().dump();
  const auto at = text.find(GetParam().from);
  // Without this, a fragment that no longer occurs in the good recipe would give replace an
  // invalid position.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(GetParam().from).size(), GetParam().to);
  try {
    parse_aircraft_recipe(text, "meshes/sample.json");
    FAIL() << "accepted";
  } catch (const content_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("meshes/sample.json: ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// The stripe numbers are picked to look valid once cut to 32 bits: 4294967296 is 2^32 and would
// wrap to 0, while -4294967295 would wrap to 1, and both are real bands. The range check must
// therefore come before any narrowing. Likewise 1e39 fits a double but not a float, whereas 3e38
// does fit a float and must still be refused as too far away.
INSTANTIATE_TEST_SUITE_P(
    cases, bad_recipe_text_test,
    ::testing::Values(
        bad_recipe_text{"number_beyond_a_double", "\"length\":4", "\"length\":1e400",
                        "not valid JSON at .fuselage.length: number overflow parsing '1e400'"},
        bad_recipe_text{"key_given_twice", "\"name\":\"sample\"",
                        "\"name\":\"sample\",\"name\":\"sample\"",
                        "not valid JSON at .name: the key is given twice"},
        bad_recipe_text{"position_beyond_a_float", "\"position\":[0,0.4,0.3]",
                        "\"position\":[1e39,0.4,0.3]", "canopy.position: must be within"},
        bad_recipe_text{"mount_far_away", "\"mounts\":[[0,0,2.05]]",
                        "\"mounts\":[[0,0,3e38]]", "engine.mounts[0]: must be within"},
        bad_recipe_text{"section_beyond_a_float", "\"profile\":[[0.3,0.3,0]",
                        "\"profile\":[[0.3,0.3,1e300]", "fuselage.profile[0]: must be within"},
        bad_recipe_text{"stripe_beyond_32_bits", "\"stripes\":[1]", "\"stripes\":[4294967296]",
                        "fuselage.stripes: must be band numbers 0 to 1"},
        bad_recipe_text{"stripe_below_32_bits", "\"stripes\":[1]",
                        "\"stripes\":[-4294967295]",
                        "fuselage.stripes: must be band numbers 0 to 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The inner catch inspects the message, and the outer EXPECT_THROW checks that the exception has
// the right type.
TEST(aircraft_recipe_test, text_that_is_not_json_is_refused_naming_the_file) {
  EXPECT_THROW(
      {
        try {
          parse_aircraft_recipe("{\"name\": ", "meshes/broken.json");
        } catch (const content_error& e) {
          EXPECT_NE(std::string(e.what()).find("meshes/broken.json: not valid JSON"),
                    std::string::npos);
          // Passes the exception on; swallowing it here would make EXPECT_THROW report that
          // nothing was thrown.
          throw;
        }
      },
      content_error);
}

class recipe_files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs the cases of this fixture in parallel processes.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("airfight_recipe_test_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left, so each test begins
    // with an empty folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "meshes");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& file, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test loads it.
    std::ofstream(dir / "meshes" / file) << text;
  }
  std::filesystem::path dir;
};

TEST_F(recipe_files_test, a_file_must_carry_its_own_name) {
  // The content is valid but calls itself "sample", so only the mismatch with the file name
  // "other" can cause the refusal.
  write("other.json", good_recipe().dump());
  EXPECT_THROW(load_aircraft_recipe(dir / "meshes" / "other.json"), content_error);
  EXPECT_THROW(load_aircraft_recipe(dir / "meshes" / "absent.json"), content_error);
}

TEST_F(recipe_files_test, the_library_logs_a_bad_recipe_once_and_draws_nothing_for_it) {
  json doc = good_recipe();
  doc["name"] = "broken";
  // A span of 0 is out of range, so the file is readable JSON but not a usable recipe.
  doc["wings"][0]["span"] = 0;
  write("broken.json", doc.dump());
  doc["name"] = "sample";
  write("sample.json", good_recipe().dump());
  log_service log;
  // Set before the library exists, so that nothing it reports is missed by the checks on captured.
  log.capture = true;
  mesh_library library(dir, log);
  EXPECT_EQ(library.find("broken"), nullptr);
  // The repeated lookup is deliberate: it must fail again without adding a second log entry.
  EXPECT_EQ(library.find("broken"), nullptr);
  EXPECT_NE(library.find("sample"), nullptr);
  // Three lookups leave one entry, which also shows that loading the good recipe logs nothing.
  ASSERT_EQ(log.captured.size(), 1u);
  EXPECT_TRUE(log.contains("broken.json: wings[0].span: must be within"));
}

std::vector<std::string> aircraft_types() {
  std::vector<std::string> out;
  for (const char* side : {"player_", "enemy_", "boss_"})
    for (int i = 0; i < (side[0] == 'e' ? 10 : 6); ++i) out.push_back(side + std::to_string(i));
  return out;
}

// Every type has its own silhouette: no two share their size and triangle count.
TEST(aircraft_recipe_test, every_aircraft_type_has_a_model_of_its_own) {
  std::set<std::tuple<int, int, int, std::size_t>> looks;
  for (const std::string& name : aircraft_types()) {
    mesh_data m = aircraft_mesh(load_aircraft_recipe(meshes_dir() / (name + ".json")));
    // The bounds start inside out, so the first vertex replaces both corners.
    vec3 lo(1e9f), hi(-1e9f);
    for (const mesh_vertex& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    // The casts below drop the fraction, so lengths of 3.02 and 3.04 both become 60 and count as
    // equal, while 3.06 becomes 61. Two types clash only if all three sizes and the index count
    // agree.
    vec3 size = (hi - lo) * 20.0f;  // to a twentieth of a unit
    EXPECT_TRUE(looks
                    .insert({static_cast<int>(size.x), static_cast<int>(size.y),
                             static_cast<int>(size.z), m.indices.size()})
                    .second)
        << name << " looks like another type";
  }
}

TEST(aircraft_recipe_test, paint_lands_where_it_belongs) {
  json doc = good_recipe();
  // Nested pairs that begin with a string become a JSON object. It replaces the whole paint entry,
  // marking included, and its four colours all differ, so a vertex colour tells which entry it
  // came from.
  doc["paint"] = {{"top", {0.5, 0.5, 0.5, 1}},
                  {"underside", {0.9, 0.8, 0.7, 1}},
                  {"glass", {0, 0, 1, 1}},
                  {"stripe", {1, 0, 0, 1}}};
  mesh_data m = aircraft_mesh(parse_aircraft_recipe(doc.dump(), "sample.json"));
  bool glass = false, stripe = false;
  for (const mesh_vertex& v : m.vertices) {
    // Exact comparison works only while the mesh carries recipe colours through unshaded and
    // unblended.
    if (v.colour == vec4(0.5f, 0.5f, 0.5f, 1)) {
      EXPECT_GT(v.normal.y, -0.4f);  // the top colour never faces the ground
    }
    if (v.colour == vec4(0.9f, 0.8f, 0.7f, 1)) {
      // The two limits overlap on purpose of tolerance: a normal with y of -0.35 is accepted under
      // either colour.
      EXPECT_LT(v.normal.y, -0.3f);
    }
    glass = glass || v.colour == vec4(0, 0, 1, 1);
    stripe = stripe || v.colour == vec4(1, 0, 0, 1);
  }
  EXPECT_TRUE(glass);
  EXPECT_TRUE(stripe);
}

}  // namespace
}  // namespace af
