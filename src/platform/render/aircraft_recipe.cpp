/*
 * Turns the JSON description of an aircraft into a checked aircraft_recipe, throwing content_error
 * at the first problem. parse_aircraft_recipe wraps the document in a reader and fills the recipe
 * part by part; nested objects and list elements get readers of their own, whose longer paths let
 * an error name the exact field. load_aircraft_recipe adds reading the file and matching the
 * recipe's name to it. A recipe that comes back has at least two fuselage sections, one wing entry
 * and one engine mount.
 */
#include "platform/render/aircraft_recipe.h"

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/core/content_json.h"
#include "platform/core/content_loader.h"

namespace af {

namespace {

using json = nlohmann::json;

// Three sides are the fewest that enclose an area.
constexpr int min_sides = 3, max_sides = 16;
// Kept well below 90 because aircraft_mesh takes tangents of these angles: at 80 degrees a tip
// moves about 5.7 times its reach, and towards 90 that grows without limit.
constexpr float max_angle = 80;  // sweep and dihedral, degrees
constexpr float max_size = 50;   // model units; aircraft are a few units long

// One JSON object with its place in the file, for error messages.
class reader {
 public:
  reader(const json& value, std::string path, const std::string& origin)
      : value_(value), path_(std::move(path)), origin_(origin) {
    // Checked once here, so the lookups by key below can count on an object.
    if (!value_.is_object()) fail("must be an object");
  }

  // Joins the reader's path and the key: path "wings[1]" with key "span" reports "<origin>:
  // wings[1].span: missing". When both are empty the message follows the origin directly.
  [[noreturn]] void fail(const std::string& what, const std::string& key = "") const {
    std::string where = path_;
    if (!key.empty()) where += (where.empty() ? "" : ".") + key;
    throw content_error(origin_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // Every key must be one of these: a misspelt field is an error, not a default.
  void allow(std::initializer_list<std::string_view> keys) const {
    for (const auto& [key, v] : value_.items()) {
      bool known = false;
      for (std::string_view k : keys) known = known || k == key;
      if (!known) fail("unknown field", key);
    }
  }

  bool has(const std::string& key) const { return value_.contains(key); }

  const json& at(const std::string& key) const {
    if (!has(key)) fail("missing", key);
    return value_.at(key);
  }

  float number(const std::string& key, float lo, float hi) const {
    const json& v = at(key);
    if (!v.is_number()) fail("must be a number", key);
    return within(v.get<double>(), lo, hi, key);
  }
  float number_or(const std::string& key, float lo, float hi, float fallback) const {
    return has(key) ? number(key, lo, hi) : fallback;
  }

  bool flag_or(const std::string& key, bool fallback) const {
    if (!has(key)) return fallback;
    if (!at(key).is_boolean()) fail("must be true or false", key);
    return at(key).get<bool>();
  }

  std::string text(const std::string& key) const {
    const json& v = at(key);
    if (!v.is_string() || v.get<std::string>().empty()) fail("must be a non-empty string", key);
    return v.get<std::string>();
  }

  // Points and sizes of a model: within max_size of its origin.
  std::vector<float> numbers(const json& v, const std::string& where, std::size_t count) const {
    // The exact count is what lets vector3 and colour index the result without checking it again.
    if (!v.is_array() || v.size() != count)
      fail("must be " + std::to_string(count) + " numbers", where);
    std::vector<float> out;
    for (const json& e : v) {
      if (!e.is_number()) fail("must be " + std::to_string(count) + " numbers", where);
      out.push_back(within(e.get<double>(), -max_size, max_size, where));
    }
    return out;
  }
  vec3 vector3(const json& v, const std::string& where) const {
    auto n = numbers(v, where, 3);
    return {n[0], n[1], n[2]};
  }
  vec3 vector3(const std::string& key) const { return vector3(at(key), key); }

  // A whole number from lo to hi, checked as written: narrowed first, 2^32 would pass as 0.
  int whole(const json& v, int lo, int hi, const std::string& what, const std::string& key) const {
    // A number written as 3.0 counts as floating point in the JSON library and is refused here,
    // even though its value is whole.
    if (!v.is_number_integer()) fail(what, key);
    // Read as signed, a very large unsigned value could turn negative, so it is compared unsigned
    // first. This needs hi to be zero or more, as it is cast to unsigned too.
    const bool huge =
        v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi);
    if (huge || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi) fail(what, key);
    return static_cast<int>(v.get<std::int64_t>());
  }

  vec4 colour_or(const std::string& key, vec4 fallback) const {
    if (!has(key)) return fallback;
    return colour(at(key), key);
  }
  vec4 colour(const json& v, const std::string& key) const {
    auto n = numbers(v, key, 4);
    // numbers accepts anything within max_size either way, so the narrower colour range needs its
    // own test, alpha included.
    for (float c : n)
      if (!(c >= 0 && c <= 1)) fail("colour parts must be within 0 to 1", key);
    return {n[0], n[1], n[2], n[3]};
  }

  // Calls f(element, its key) for each element of an array field ("wings[1]"); an absent
  // optional field is empty.
  template <class F>
  void each(const std::string& key, bool required, F&& f) const {
    if (!has(key)) {
      // Required means only that the field is present. An empty list passes and calls nothing, so
      // callers that need elements check the result themselves.
      if (required) fail("missing", key);
      return;
    }
    const json& v = at(key);
    if (!v.is_array()) fail("must be a list", key);
    for (std::size_t i = 0; i < v.size(); ++i) f(v[i], key + "[" + std::to_string(i) + "]");
  }

  reader object(const std::string& key) const { return {at(key), child_path(key), origin_}; }
  reader element(const json& v, const std::string& key) const {
    return {v, child_path(key), origin_};
  }
  const std::string& origin() const { return origin_; }

 private:
  float within(double x, float lo, float hi, const std::string& key) const {
    // Written as a negated test so that NaN, which fails both comparisons, is rejected. It runs on
    // the double, before narrowing to float can round the value or overflow.
    if (!(x >= lo && x <= hi))
      fail("must be within " + float_text(lo) + " to " + float_text(hi), key);
    return static_cast<float>(x);
  }
  std::string child_path(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }
  // Held by reference, like origin_, so the document and the origin string must outlive the reader
  // and its children. The path is owned because child paths are built as temporaries.
  const json& value_;
  std::string path_;
  const std::string& origin_;
};

surface_recipe read_surface(const reader& r) {
  r.allow(
      {"span", "root_chord", "tip_chord", "sweep", "dihedral", "thickness", "position", "marking"});
  surface_recipe s;
  s.span = r.number("span", 0.05f, max_size);
  s.root_chord = r.number("root_chord", 0.05f, max_size);
  s.tip_chord = r.number("tip_chord", 0.02f, max_size);
  s.sweep = r.number_or("sweep", -max_angle, max_angle, 0);
  s.dihedral = r.number_or("dihedral", -max_angle, max_angle, 0);
  // Falls back on the default declared in surface_recipe, so that number lives in one place.
  s.thickness = r.number_or("thickness", 0.02f, 1, s.thickness);
  s.position = r.vector3("position");
  s.marking = r.flag_or("marking", false);
  return s;
}

std::vector<surface_recipe> read_surfaces(const reader& r, const std::string& key, bool required) {
  std::vector<surface_recipe> out;
  r.each(key, required, [&](const json& v, const std::string& path) {
    out.push_back(read_surface(r.element(v, path)));
  });
  // Catches a list that is present but empty, which each lets through.
  if (required && out.empty()) r.fail("needs at least one", key);
  return out;
}

aircraft_recipe::paint_scheme read_paint(const reader& r) {
  r.allow({"top", "underside", "stripe", "tip", "glass", "metal", "spinner", "marking"});
  aircraft_recipe::paint_scheme p;
  p.top = r.colour_or("top", p.top);
  p.underside = r.colour_or("underside", p.underside);
  // Stripe and tip default to the top colour just read, so top has to be read before them. A
  // recipe that sets only top then shows no contrasting stripes or wing tips.
  p.stripe = r.colour_or("stripe", p.top);
  p.tip = r.colour_or("tip", p.top);
  p.glass = r.colour_or("glass", p.glass);
  p.metal = r.colour_or("metal", p.metal);
  p.spinner = r.colour_or("spinner", p.spinner);
  if (r.has("marking")) {
    const json& m = r.at("marking");
    // The two colours are given together or not at all; without the field both keep their
    // defaults.
    if (!m.is_array() || m.size() != 2) r.fail("must be two colours: outer, inner", "marking");
    p.marking_outer = r.colour(m[0], "marking");
    p.marking_inner = r.colour(m[1], "marking");
  }
  return p;
}

aircraft_recipe::fuselage_shape read_fuselage(const reader& r) {
  r.allow({"length", "sides", "profile", "stripes"});
  aircraft_recipe::fuselage_shape f;
  f.length = r.number("length", 0.1f, max_size);
  if (r.has("sides")) {
    // Tested ahead of whole so that 8.5 is reported as not being a whole number, while 40 gets the
    // message about the range.
    if (!r.at("sides").is_number_integer()) r.fail("must be a whole number", "sides");
    f.sides = r.whole(r.at("sides"), min_sides, max_sides,
                      "must be within " + std::to_string(min_sides) + " to " +
                          std::to_string(max_sides),
                      "sides");
  }
  r.each("profile", true, [&](const json& v, const std::string& path) {
    auto n = r.numbers(v, path, 3);
    // Zero is allowed, since aircraft_mesh draws such a section as a point. The third number, the
    // centre height, may be negative.
    if (n[0] < 0 || n[1] < 0) r.fail("half width and height must not be negative", path);
    f.profile.push_back({n[0], n[1], n[2]});
  });
  // Must come before the stripes, whose upper limit is worked out from the section count. A single
  // section would also make aircraft_mesh divide by zero when spacing them.
  if (f.profile.size() < 2) r.fail("needs at least two sections", "profile");
  r.each("stripes", false, [&](const json& v, const std::string&) {
    // Bands lie between sections: six sections have bands 0 to 4.
    const int last = static_cast<int>(f.profile.size()) - 2;
    f.stripes.push_back(
        r.whole(v, 0, last, "must be band numbers 0 to " + std::to_string(last), "stripes"));
  });
  return f;
}

aircraft_recipe::engine_fit read_engine(const reader& r) {
  r.allow({"kind", "mounts", "size", "spinner"});
  aircraft_recipe::engine_fit e;
  std::string kind = r.text("kind");
  if (kind == "propeller")
    e.kind = aircraft_recipe::engine_kind::propeller;
  else if (kind == "jet")
    e.kind = aircraft_recipe::engine_kind::jet;
  else
    r.fail("must be \"propeller\" or \"jet\", not \"" + kind + "\"", "kind");
  r.each("mounts", true,
         [&](const json& v, const std::string& path) { e.mounts.push_back(r.vector3(v, path)); });
  if (e.mounts.empty()) r.fail("needs at least one", "mounts");
  e.size = r.number("size", 0.05f, max_size);
  // A propeller must state its spinner, and a jet must not, so a value that would have no effect
  // is reported instead of ignored.
  if (e.kind == aircraft_recipe::engine_kind::propeller)
    e.spinner = r.number("spinner", 0.02f, max_size);
  else if (r.has("spinner"))
    r.fail("only propellers have one", "spinner");
  return e;
}

}  // namespace

aircraft_recipe parse_aircraft_recipe(std::string_view json_text, const std::string& origin) {
  // Stays alive for the whole parse because the readers refer into it.
  const json doc = parse_content_json(json_text, origin);
  reader r(doc, "", origin);
  r.allow({"name", "paint", "fuselage", "wings", "stabilisers", "fins", "canopy", "nacelles",
           "struts", "engine"});
  aircraft_recipe a;
  a.name = r.text("name");
  a.paint = r.has("paint") ? read_paint(r.object("paint")) : a.paint;
  a.fuselage = read_fuselage(r.object("fuselage"));
  a.wings = read_surfaces(r, "wings", true);
  a.stabilisers = read_surfaces(r, "stabilisers", false);
  a.fins = read_surfaces(r, "fins", false);
  if (r.has("canopy")) {
    reader c = r.object("canopy");
    c.allow({"position", "radii"});
    a.canopy = {c.vector3("position"), c.vector3("radii")};
    // vector3 lets zero and negative values through. A zero x radius would make aircraft_mesh
    // leave the canopy out without a word.
    if (a.canopy.radii.x <= 0 || a.canopy.radii.y <= 0 || a.canopy.radii.z <= 0)
      c.fail("must be above 0", "radii");
  }
  r.each("nacelles", false, [&](const json& v, const std::string& path) {
    reader n = r.element(v, path);
    n.allow({"position", "length", "radius"});
    a.nacelles.push_back({n.vector3("position"), n.number("length", 0.1f, max_size),
                          n.number("radius", 0.02f, max_size)});
  });
  r.each("struts", false, [&](const json& v, const std::string& path) {
    reader s = r.element(v, path);
    s.allow({"position", "height"});
    a.struts.push_back({s.vector3("position"), s.number("height", 0.05f, max_size)});
  });
  a.engine = read_engine(r.object("engine"));
  return a;
}

aircraft_recipe load_aircraft_recipe(const std::filesystem::path& file) {
  aircraft_recipe r = parse_aircraft_recipe(read_content_file(file), file.string());
  // The stem is the file name without its extension, so player_0.json must hold the name
  // "player_0", matching in case as well.
  if (r.name != file.stem().string())
    throw content_error(file.string() + ": name: must be the file's name, \"" +
                        file.stem().string() + "\"");
  return r;
}

}  // namespace af
