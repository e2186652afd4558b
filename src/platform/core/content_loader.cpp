/*
 * Builds scene objects from a JSON document in two passes. The first walks the document depth
 * first: an object is made through the caller's factory, then gets its transform and flags, its
 * components with their plain fields, and last its children. Reference fields are only queued on
 * the way, since the object they name may stand later in the file. The second pass looks them up
 * once the whole tree exists. Values are checked as they are read, and the first bad one ends the
 * load with a content_error that gives the origin and the place in the file.
 */
#include "platform/core/content_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/core/content_json.h"
#include "platform/core/json_excerpt.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
using namespace std::string_view_literals;

// The engine walks object trees recursively; hand-made trees are a few levels deep.
constexpr int max_object_depth = 64;

constexpr std::array object_keys = {"name"sv,       "template"sv, "tag"sv,   "active"sv,
                                    "position"sv,   "rotation"sv, "scale"sv, "survive_scene_load"sv,
                                    "components"sv, "children"sv};

// An int limit such as 2147483647 would come out of %.9g as 2.14748365e+09, so whole numbers take
// the %.0f branch; 0.25 is not whole and goes through %.9g.
std::string number_text(double x) {
  constexpr double exact_whole = 1e15;  // whole numbers below this print digit for digit
  char buf[32];
  std::snprintf(buf, sizeof buf, x == std::floor(x) && std::abs(x) < exact_whole ? "%.0f" : "%.9g",
                x);
  return buf;
}

// Where in the file a value sits, as messages name it ("/HUD/gun#machinegun_sys.damage[2]"). The
// text is put together only for a message: a load checks thousands of values and names none.
class place {
 public:
  // The root keeps a pointer to the caller's string, which must outlive it and the places made
  // from it. A root has path_ set and outer_ null; places made by the other constructor have it
  // the other way round, and text() tells them apart by that.
  explicit place(const std::string& path) : path_(&path) {}
  // `mark` and `name` are kept by reference: they outlive the place.
  place then(std::string_view mark, std::string_view name) const {
    // The new place points back at this one, so this one must stay alive while the new one is
    // used. That holds as long as places are locals passed down the calls and not stored.
    return place(this, mark, name, no_index);
  }
  place item(std::size_t index) const { return place(this, {}, {}, index); }
  place item_of(std::string_view mark, std::size_t index) const {
    return place(this, mark, {}, index);
  }
  // Recurses out to the root and appends on the way back, so the parts come in reading order:
  // "/HUD/gun", then "#machinegun_sys", then ".damage", then "[2]".
  std::string text() const {
    std::string out = outer_ ? outer_->text() : *path_;
    out += mark_;
    out += name_;
    if (index_ != no_index) out += "[" + std::to_string(index_) + "]";
    return out;
  }

 private:
  // The largest size_t marks a place without an index, so that 0 remains a real one.
  static constexpr std::size_t no_index = static_cast<std::size_t>(-1);
  place(const place* outer, std::string_view mark, std::string_view name, std::size_t index)
      : outer_(outer), mark_(mark), name_(name), index_(index) {}
  const std::string* path_ = nullptr;
  const place* outer_ = nullptr;
  std::string_view mark_, name_;
  std::size_t index_ = no_index;
};

// A reference field waiting for the second pass. It holds finished text instead of a place,
// because the places it came from are locals of build_component and gone by then. The holder
// pointer stays good when the component is handed to its object: moving a unique_ptr does not move
// what it points to.
struct pending_ref {
  component* holder;
  const field_info* field;
  json_node value;
  std::string where;
};

// One builder serves one document: tops_ and refs_ grow during build and are not cleared, so build
// is called once. The world and both factories are held by reference and must outlive it.
class builder {
 public:
  builder(world& w, std::string origin, const content_loader::object_factory& make,
          const content_loader::object_factory& copy)
      : w_(w), origin_(std::move(origin)), make_(make), place_(copy) {}

  std::vector<scene_object*> build(json_node doc) {
    const std::string top;
    const place file(top);
    const std::optional<json_node> objects = doc.is_object() ? doc.find("objects") : std::nullopt;
    // A document that is not an object, one without the key and one whose "objects" is no array
    // all end here with the same message.
    if (!objects || !objects->is_array())
      fail(file, "expected an object with an \"objects\" array");
    if (auto key = first_unknown_key(doc, [](std::string_view k) { return k == "objects"; }))
      fail(file, "unknown key " + json_excerpt(std::string(*key)));
    std::size_t i = 0;
    // Top objects are at depth 1, so level 64 is the last one accepted and level 65 fails.
    for (json_node object : *objects) tops_.push_back(build_object(object, nullptr, top, i++, 1));
    // This has to wait for the loop above: paths starting with "@/" are searched through tops_,
    // which is complete only now.
    for (pending_ref& r : refs_) resolve(r);
    return tops_;
  }

 private:
  // Being noreturn, it lets the readers below end in a call to fail without a value to return.
  // Objects made before the throw are not taken back here.
  [[noreturn]] void fail(const place& where, const std::string& what) const {
    const std::string at = where.text();
    throw content_error(origin_ + ": " + (at.empty() ? "" : printable_place(at) + ": ") + what);
  }

  // The first in key order, as a message has always named it.
  template <class known>
  static std::optional<std::string_view> first_unknown_key(json_node j, known is_known) {
    // One pass keeps the smallest unknown key met so far, so with "zoom" and then "alpha" in the
    // file the result is "alpha".
    std::optional<std::string_view> first;
    for (json_node member : j)
      if (!is_known(member.key()) && (!first || member.key() < *first)) first = member.key();
    return first;
  }

  // Makes one object and, through recursion, all that is below it. Until the name is known,
  // messages place the object by its index, as in "/HUD/[2]"; after that they use its name.
  scene_object* build_object(json_node j, scene_object* parent, const std::string& parent_path,
                             std::size_t index, int depth) {
    const place parent_place(parent_path);
    const place at = parent_place.item_of("/", index);
    if (!j.is_object()) fail(at, "expected an object description, not " + json_excerpt(j));
    // Checked before anything is made at this level, which bounds the recursion however deep the
    // file nests.
    if (depth > max_object_depth)
      fail(at, "children nested deeper than " + std::to_string(max_object_depth) + " levels");
    const std::optional<json_node> tmpl_value = j.find("template");
    const std::optional<json_node> name_value = j.find("name");
    std::string tmpl = tmpl_value ? text(*tmpl_value, at.then(".", "template")) : "";
    // Without a name of its own a copy is called after its template: "template": "explo" alone
    // gives "explo". With neither key the name is "object".
    std::string name = name_value ? object_name(*name_value, at.then(".", "name")) : tmpl;
    if (name.empty()) name = "object";
    const std::string path = parent_path + "/" + name;
    const place here(path);
    // Comes after the name, so that the message can use it, and before the object is made, so that
    // a misspelled key makes no object for this entry.
    if (auto key = first_unknown_key(j, [](std::string_view k) {
          return std::find(object_keys.begin(), object_keys.end(), k) != object_keys.end();
        }))
      fail(here, "unknown key " + json_excerpt(std::string(*key)));
    scene_object* o = tmpl_value ? place_copy(tmpl, name, parent, here) : make_(name, parent);
    // From here on a key that is absent changes nothing, and the object keeps what the factory
    // gave it. For a template copy these keys are overrides.
    if (auto v = j.find("tag")) o->set_tag(text(*v, here.then(".", "tag")));
    if (auto v = j.find("position"))
      o->set_local_position(vector<3>(*v, here.then(".", "position")));
    if (auto v = j.find("rotation"))
      o->set_local_euler_angles(vector<3>(*v, here.then(".", "rotation")));
    if (auto v = j.find("scale")) o->set_local_scale(vector<3>(*v, here.then(".", "scale")));
    // Only false acts; true leaves the flag as the factory set it. The value is still checked to
    // be a boolean either way.
    if (auto v = j.find("active"); v && !boolean(*v, here.then(".", "active")))
      o->set_active(false);
    if (auto v = j.find("survive_scene_load");
        v && boolean(*v, here.then(".", "survive_scene_load")))
      o->keep_across_scene_loads();
    if (auto v = j.find("components")) {
      std::size_t i = 0;
      for (json_node c : list(*v, here.then(".", "components"))) build_component(*o, c, path, i++);
    }
    if (auto v = j.find("children")) {
      std::size_t i = 0;
      for (json_node child : list(*v, here.then(".", "children")))
        build_object(child, o, path, i++, depth + 1);
    }
    return o;
  }

  // Names are steps of reference paths, so they cannot hold the path's own marks.
  std::string object_name(json_node v, const place& where) const {
    std::string name = text(v, where);
    bool plain = !name.empty() && name != "." && name != ".." &&
                 std::none_of(name.begin(), name.end(), [](unsigned char c) {
                   // The bytes are taken as unsigned: as a signed char, a UTF-8 byte such as 0xc3
                   // would be negative and count as a control character.
                   return c == '/' || c == '#' || c < 0x20 || c == 0x7f;
                 });
    if (!plain)
      fail(where,
           "an object name is not empty, \".\" or \"..\" and has no /, # or control "
           "characters, not " +
               json_excerpt(v));
    return name;
  }

  // Asks the factory for a copy by the template's name, so the object's own name has to be set
  // afterwards. An empty factory means that copies are not allowed in this document.
  scene_object* place_copy(const std::string& tmpl, const std::string& name, scene_object* parent,
                           const place& here) {
    if (!place_) fail(here, "templates cannot hold template copies");
    scene_object* o = nullptr;
    try {
      o = place_(tmpl, parent);
    } catch (const content_error& e) {
      // Throws the inner message again behind this file's origin and the "template" key, so the
      // reader sees both where the copy was asked for and what went wrong.
      fail(here.then(".", "template"), e.what());
    }
    o->set_name(name);
    return o;
  }

  // The component is filled in completely before the object gets it. A bad field therefore throws
  // while `made` still owns the component, and it is destroyed on the way out.
  void build_component(scene_object& o, json_node j, const std::string& path, std::size_t index) {
    const place here(path);
    if (!j.is_object())
      fail(here.item_of("#", index), "expected a component description, not " + json_excerpt(j));
    const std::optional<json_node> type = j.find("type");
    if (!type || !type->is_string()) fail(here, "component without a \"type\"");
    const std::string kind(type->text());
    const component_type* t = component_type::find(kind);
    if (!t) fail(here, "unknown component type " + json_excerpt(kind));
    const place component_place = here.then("#", kind);
    std::unique_ptr<component> made = t->create();
    if (auto v = j.find("enabled"))
      made->set_enabled(boolean(*v, component_place.then(".", "enabled")));
    // Kept for the field writes and the queued references, because `made` is empty after the move
    // at the end.
    component* c = made.get();
    // In key order, as they have always been set: references resolve, and templates load, in
    // that order.
    fields_.clear();
    for (json_node field : j) fields_.push_back(field);
    std::sort(fields_.begin(), fields_.end(),
              [](json_node a, json_node b) { return key_before(a.key(), b.key()); });
    for (json_node value : fields_) {
      const std::string_view key = value.key();
      // These two were handled above and are not looked up in the field table. Any other key must
      // be a field, so unknown keys fail in this loop without a separate check.
      if (key == "type"sv || key == "enabled"sv) continue;
      const place where = component_place.then(".", key);
      const field_info* f = t->description.find_field(key);
      if (!f) fail(where, "no such field");
      // References wait for resolve; other fields are written at once, straight into the
      // component.
      if (f->kind == field_kind::object || f->kind == field_kind::component_reference)
        refs_.push_back({c, f, value, where.text()});
      else
        assign(f->address(c), *f, value, where);
    }
    o.add_component(std::move(made));
  }

  // The keys' order, mostly told by their first bytes, without a call.
  static bool key_before(std::string_view a, std::string_view b) {
    // The bytes are compared as unsigned to agree with string_view's own order. With signed chars
    // 0xc3 would sort before "a" here but after it in the full comparison below.
    if (!a.empty() && !b.empty() && a[0] != b[0])
      return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
  }

  void assign(void* at, const field_info& f, json_node v, const place& where) {
    if (f.is_list) {
      // Called for its check alone; the switch then picks the item type, which must be the one the
      // field's vector really holds, since `at` carries no type.
      list(v, where);
      switch (f.kind) {
        case field_kind::boolean:
          fill<bool>(at, f, v, where);
          break;
        case field_kind::integer:
          fill<int>(at, f, v, where);
          break;
        case field_kind::number:
          fill<float>(at, f, v, where);
          break;
        case field_kind::text:
          fill<std::string>(at, f, v, where);
          break;
        case field_kind::vector2:
          fill<vec2>(at, f, v, where);
          break;
        case field_kind::vector3:
          fill<vec3>(at, f, v, where);
          break;
        case field_kind::colour:
          fill<vec4>(at, f, v, where);
          break;
        // Lists of references do not come this way: build_component queues them before assign is
        // called.
        default:
          fail(where, "unsupported list");
      }
      return;
    }
    assign_one(at, f, v, where);
  }

  // Writes one checked value to `at`, which is either the field itself or a single item that fill
  // is reading. The casts rely on f.kind matching the type stored there.
  void assign_one(void* at, const field_info& f, json_node v, const place& where) {
    switch (f.kind) {
      case field_kind::boolean:
        *static_cast<bool*>(at) = boolean(v, where);
        break;
      case field_kind::integer:
        *static_cast<int*>(at) = integer(v, where, f.limits);
        break;
      case field_kind::number:
        *static_cast<float*>(at) = number(v, where, f.limits);
        break;
      case field_kind::text:
        *static_cast<std::string*>(at) = choice(v, where, f.limits);
        break;
      case field_kind::vector2:
        *static_cast<vec2*>(at) = vector<2>(v, where, f.limits);
        break;
      case field_kind::vector3:
        *static_cast<vec3*>(at) = vector<3>(v, where, f.limits);
        break;
      case field_kind::colour:
        *static_cast<vec4*>(at) = colour(v, where, f.limits);
        break;
      default:
        fail(where, "not a plain value");
    }
  }

  template <class T>
  void fill(void* at, const field_info& f, json_node v, const place& where) {
    // Items are gathered aside and moved in after the last one is read, so the field's former list
    // is replaced as a whole and an empty array empties it.
    std::vector<T> items;
    items.reserve(v.size());
    for (json_node value : v) {
      // A local item gives assign_one a real T to point at; the elements of a std::vector<bool>
      // have no bool address.
      T item{};
      assign_one(&item, f, value, where.item(items.size()));
      items.push_back(item);
    }
    *static_cast<std::vector<T>*>(at) = std::move(items);
  }

  json_node list(json_node v, const place& where) const {
    if (!v.is_array()) fail(where, "expected a list, not " + json_excerpt(v));
    return v;
  }
  bool boolean(json_node v, const place& where) const {
    if (!v.is_boolean()) fail(where, "expected true or false, not " + json_excerpt(v));
    return v.boolean();
  }

  // "from -5 to 5", or "of at least 0" when only the field's own lower limit is a bound.
  static std::string range_text(double lo, double hi, double type_min, double type_max) {
    // A lower limit of 0 alone gives "of at least 0". With 0 and 10 the text is "from 0 to 10". An
    // upper limit alone names the type's minimum too, as in "from -2147483648 to 5" for an int.
    if (hi == type_max && lo != type_min) return "of at least " + number_text(lo);
    return "from " + number_text(lo) + " to " + number_text(hi);
  }
  int integer(json_node v, const place& where, const field_limits& limits) const {
    constexpr double type_min = std::numeric_limits<int>::min();
    constexpr double type_max = std::numeric_limits<int>::max();
    if (!v.is_number()) fail(where, "expected an integer, not " + json_excerpt(v));
    // The field's limits are narrowed to what an int can hold, so a value that passes the check
    // fits the cast at the end.
    double lo = std::max(limits.min, type_min), hi = std::min(limits.max, type_max);
    double x = v.number();
    // The range is tested before wholeness: with limits 0 to 2, 2.5 is reported as out of range,
    // while with 0 to 5 it is reported as not an integer.
    if (x < lo || x > hi)
      fail(where, "expected an integer " + range_text(lo, hi, type_min, type_max) + ", not " +
                      json_excerpt(v));
    if (!v.is_integer()) fail(where, "expected an integer, not " + json_excerpt(v));
    return static_cast<int>(v.integer());
  }
  float number(json_node v, const place& where, const field_limits& limits) const {
    constexpr double type_max = std::numeric_limits<float>::max();
    if (!v.is_number()) fail(where, "expected a number, not " + json_excerpt(v));
    double lo = std::max(limits.min, -type_max), hi = std::min(limits.max, type_max);
    double x = v.number();
    // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
    // too. A value such as 1e39 is beyond the float range and fails here instead of turning into
    // infinity.
    if (!(x >= lo && x <= hi))
      fail(where, "expected a number " + range_text(lo, hi, -type_max, type_max) + ", not " +
                      json_excerpt(v));
    return static_cast<float>(x);
  }
  std::string text(json_node v, const place& where) const {
    if (!v.is_string()) fail(where, "expected a string, not " + json_excerpt(v));
    return std::string(v.text());
  }
  std::string choice(json_node v, const place& where, const field_limits& limits) const {
    std::string s = text(v, where);
    // An empty list of choices means that any string will do.
    if (limits.choices.empty() ||
        std::find(limits.choices.begin(), limits.choices.end(), s) != limits.choices.end())
      return s;
    std::string names;
    for (const std::string& c : limits.choices) names += (names.empty() ? "" : ", ") + c;
    fail(where, "expected one of " + names + ", not " + json_excerpt(v));
  }
  template <int N>
  glm::vec<N, float> vector(json_node v, const place& where,
                            const field_limits& limits = {}) const {
    // The length must match exactly. The limits then apply to each number on its own, and a bad
    // one is named by its index.
    if (!v.is_array() || v.size() != N)
      fail(where, "expected a list of " + std::to_string(N) + " numbers, not " + json_excerpt(v));
    glm::vec<N, float> out;
    int i = 0;
    for (json_node item : v) {
      out[i] = number(item, where.item(i), limits);
      ++i;
    }
    return out;
  }
  vec4 colour(json_node v, const place& where, const field_limits& limits) const {
    // Three numbers mean an opaque colour: the added alpha of 1 is not held against the limits.
    // Any other length goes on to vector<4>, so a list of two is reported as not being 4 numbers.
    if (v.is_array() && v.size() == 3) return vec4(vector<3>(v, where, limits), 1.0f);
    return vector<4>(v, where, limits);
  }

  // Second pass for one field: finds what the reference names and writes it into the holder.
  void resolve(pending_ref& r) {
    void* at = r.field->address(r.holder);
    const place where(r.where);
    if (r.field->is_list) {
      std::vector<object_ref> items;
      // A null item still takes its slot, so positions in the list match the file. items.size() is
      // the index of the item being looked up.
      for (json_node item : list(r.value, where))
        items.push_back(lookup(item, *r.field, *r.holder, where.item(items.size())).first);
      *static_cast<std::vector<object_ref>*>(at) = std::move(items);
      return;
    }
    auto [o, c] = lookup(r.value, *r.field, *r.holder, where);
    // An object field keeps just the object, even if the reference had a "#kind". A component
    // field is written through the common base, as the type it refers to is not known here; null
    // stores an empty handle.
    if (r.field->kind == field_kind::object)
      *static_cast<object_ref*>(at) = o;
    else
      static_cast<component_ref_base*>(at)->raw = c ? c->handle() : raw_handle{};
  }

  scene_object* template_object(const std::string& name, const place& where) {
    try {
      return &w_.template_named(name);
    } catch (const content_error& e) {
      // Gives the template's error the place of the field that named it.
      fail(where, e.what());
    }
  }

  // Finds the object for a path that still has its "@" but no longer its "#kind". Null means
  // nothing was found, and lookup turns that into the error.
  scene_object* path_object(const std::string& s, component& holder, const place& where) {
    if (s == "@") fail(where, "\"@\" names no object (\"@.\" is the object itself)");
    // Drops the "@" and leaves the rest to the holder's object, so "@../gun" searches for "../gun"
    // from there.
    if (!s.starts_with("@/")) return holder.object().find_child(s.substr(1));
    std::string p = s.substr(2);
    auto slash = p.find('/');
    // For "@/HUD/grounp0" this is "HUD", and "grounp0" is searched below it. Without a second
    // slash the whole rest is the name and the top object itself is the result.
    std::string first = p.substr(0, slash);
    if (first.empty()) fail(where, "no object name after \"@/\" in " + json_excerpt(s));
    // Top objects may share a name. If the path leads nowhere under one of them the search goes on
    // to the next, so the first full match in file order wins.
    for (scene_object* top : tops_)
      if (top->name() == first) {
        scene_object* o = slash == std::string::npos ? top : top->find_child(p.substr(slash + 1));
        if (o) return o;
      }
    return nullptr;
  }

  // Turns one reference into an object and a component. Both are null for a JSON null, and the
  // component is null as well when the field wants just an object.
  std::pair<scene_object*, component*> lookup(json_node v, const field_info& f, component& holder,
                                              const place& where) {
    if (v.is_null()) return {nullptr, nullptr};
    if (!v.is_string())
      fail(where,
           "expected a reference (\"@path\" or \"$template\") or null, not " + json_excerpt(v));
    std::string s(v.text());
    std::string kind;
    bool has_kind = false;
    // "@/HUD#ingame_ui" is cut into "@/HUD" and "ingame_ui". The flag keeps a bare "#" at the end
    // from passing as no kind at all.
    if (auto hash = s.find('#'); hash != std::string::npos) {
      kind = s.substr(hash + 1);
      s.resize(hash);
      has_kind = true;
    }
    // A written kind takes precedence over the type the field asks for. If neither gives a type,
    // the object alone is the answer.
    const component_type* t = has_kind ? component_type::find(kind) : f.target;
    if (has_kind && !t) fail(where, "unknown component type " + json_excerpt(kind));
    scene_object* o = nullptr;
    if (s.starts_with('$'))
      o = template_object(s.substr(1), where);
    else if (s.starts_with('@'))
      o = path_object(s, holder, where);
    else
      fail(where, "references start with @ or $, not " + json_excerpt(v));
    if (!o) fail(where, "no object at " + json_excerpt(s));
    if (!t) return {o, nullptr};
    component* c = o->get_component(*t);
    if (!c) fail(where, "no " + t->name + " on " + json_excerpt(s));
    // For an object field the kind was only a condition: the object must carry such a component,
    // but the component is not passed on.
    if (f.kind == field_kind::object) return {o, nullptr};
    // A written kind may name a type other than the field's. Types are compared by address, so the
    // component's type must be exactly the target.
    if (&c->type() != f.target)
      fail(where, "expected a " + f.target->name + ", found " + c->type().name);
    return {o, c};
  }

  world& w_;
  std::string origin_;
  const content_loader::object_factory& make_;
  const content_loader::object_factory& place_;
  std::vector<scene_object*> tops_;
  std::vector<pending_ref> refs_;
  // A member so that its storage is reused from one component to the next. That works because
  // children are built after the component loop, so no second component starts while it is in use.
  std::vector<json_node> fields_;  // of the component being built
};
}  // namespace

std::vector<scene_object*> content_loader::load_text(world& w, const std::string& text,
                                                     const std::string& origin,
                                                     const object_factory& make,
                                                     const object_factory& place) {
  // The tree is a named local so that it lives until build returns: the queued references still
  // read their JSON nodes in the second pass.
  const json_tree tree(text, origin);
  return builder(w, origin, make, place).build(tree.root());
}

std::vector<scene_object*> content_loader::load(world& w, const std::filesystem::path& file,
                                                const object_factory& make,
                                                const object_factory& place) {
  return load_text(w, read_content_file(file), file.string(), make, place);
}

}  // namespace af
