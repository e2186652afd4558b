#include "platform/core/content_loader.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace af {

namespace {
using json = nlohmann::json;

struct pending_ref {
  component* holder;
  const field_info* field;
  json value;
  std::string where;
};

class builder {
 public:
  builder(world& w, std::string origin, const content_loader::object_factory& make,
          const content_loader::object_factory& place)
      : w_(w), origin_(std::move(origin)), make_(make), place_(place) {}

  std::vector<scene_object*> build(const json& doc) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      fail("", "expected an object with an \"objects\" array");
    for (const json& o : doc["objects"]) tops_.push_back(build_object(o, nullptr, ""));
    for (pending_ref& r : refs_) resolve(r);
    return tops_;
  }

 private:
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw content_error(origin_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  scene_object* build_object(const json& j, scene_object* parent, const std::string& parent_path) {
    if (!j.is_object()) fail(parent_path, "expected an object description");
    std::string name = j.value("name", j.value("template", std::string("object")));
    std::string path = parent_path + "/" + name;
    scene_object* o =
        j.contains("template") ? place(j["template"], name, parent, path) : make_(name, parent);
    if (j.contains("tag")) o->set_tag(text(j["tag"], path + ".tag"));
    if (j.contains("position")) o->set_local_position(vector<3>(j["position"], path + ".position"));
    if (j.contains("rotation"))
      o->set_local_euler_angles(vector<3>(j["rotation"], path + ".rotation"));
    if (j.contains("scale")) o->set_local_scale(vector<3>(j["scale"], path + ".scale"));
    if (j.contains("active") && !boolean(j["active"], path + ".active")) o->set_active(false);
    if (j.value("survive_scene_load", false)) o->keep_across_scene_loads();
    if (j.contains("components"))
      for (const json& c : j["components"]) build_component(*o, c, path);
    if (j.contains("children"))
      for (const json& ch : j["children"]) build_object(ch, o, path);
    return o;
  }

  scene_object* place(const json& tmpl, const std::string& name, scene_object* parent,
                      const std::string& path) {
    if (!place_) fail(path, "templates cannot hold template copies");
    scene_object* o = place_(text(tmpl, path + ".template"), parent);
    o->set_name(name);
    return o;
  }

  void build_component(scene_object& o, const json& j, const std::string& path) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      fail(path, "component without a \"type\"");
    std::string kind = j["type"];
    const component_type* t = component_type::find(kind);
    if (!t) fail(path, "unknown component type \"" + kind + "\"");
    std::unique_ptr<component> made = t->create();
    if (j.contains("enabled"))
      made->set_enabled(boolean(j["enabled"], path + "#" + kind + ".enabled"));
    component* c = made.get();
    for (auto& [key, value] : j.items()) {
      if (key == "type" || key == "enabled") continue;
      std::string where = path + "#" + kind + "." + key;
      const field_info* f = t->description.find_field(key);
      if (!f) fail(where, "no such field");
      if (f->kind == field_kind::object || f->kind == field_kind::component_reference)
        refs_.push_back({c, f, value, where});
      else
        assign(f->address(c), *f, value, where);
    }
    o.add_component(std::move(made));
  }

  void assign(void* at, const field_info& f, const json& v, const std::string& where) {
    if (f.is_list) {
      if (!v.is_array()) fail(where, "expected a list");
      field_info element = f;
      element.is_list = false;
      switch (f.kind) {
        case field_kind::boolean:
          fill<bool>(at, element, v, where);
          break;
        case field_kind::integer:
          fill<int>(at, element, v, where);
          break;
        case field_kind::number:
          fill<float>(at, element, v, where);
          break;
        case field_kind::text:
          fill<std::string>(at, element, v, where);
          break;
        case field_kind::vector2:
          fill<vec2>(at, element, v, where);
          break;
        case field_kind::vector3:
          fill<vec3>(at, element, v, where);
          break;
        case field_kind::colour:
          fill<vec4>(at, element, v, where);
          break;
        default:
          fail(where, "unsupported list");
      }
      return;
    }
    switch (f.kind) {
      case field_kind::boolean:
        *static_cast<bool*>(at) = boolean(v, where);
        break;
      case field_kind::integer:
        if (!v.is_number_integer()) fail(where, "expected an integer");
        *static_cast<int*>(at) = v.get<int>();
        break;
      case field_kind::number:
        *static_cast<float*>(at) = number(v, where);
        break;
      case field_kind::text:
        *static_cast<std::string*>(at) = text(v, where);
        break;
      case field_kind::vector2:
        *static_cast<vec2*>(at) = vector<2>(v, where);
        break;
      case field_kind::vector3:
        *static_cast<vec3*>(at) = vector<3>(v, where);
        break;
      case field_kind::colour:
        *static_cast<vec4*>(at) = colour(v, where);
        break;
      default:
        fail(where, "not a plain value");
    }
  }

  template <class T>
  void fill(void* at, const field_info& element, const json& v, const std::string& where) {
    auto& list = *static_cast<std::vector<T>*>(at);
    list.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      T item{};
      assign(&item, element, v[i], where + "[" + std::to_string(i) + "]");
      list.push_back(item);
    }
  }

  bool boolean(const json& v, const std::string& where) const {
    if (!v.is_boolean()) fail(where, "expected true or false");
    return v.get<bool>();
  }
  float number(const json& v, const std::string& where) const {
    if (!v.is_number()) fail(where, "expected a number");
    return v.get<float>();
  }
  std::string text(const json& v, const std::string& where) const {
    if (!v.is_string()) fail(where, "expected a string");
    return v.get<std::string>();
  }
  template <int N>
  glm::vec<N, float> vector(const json& v, const std::string& where) const {
    if (!v.is_array() || v.size() != N)
      fail(where, "expected a list of " + std::to_string(N) + " numbers");
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) out[i] = number(v[i], where);
    return out;
  }
  vec4 colour(const json& v, const std::string& where) const {
    if (v.is_array() && v.size() == 3) return vec4(vector<3>(v, where), 1.0f);
    return vector<4>(v, where);
  }

  void resolve(pending_ref& r) {
    void* at = r.field->address(r.holder);
    if (r.field->is_list) {
      if (!r.value.is_array()) fail(r.where, "expected a list of references");
      for (std::size_t i = 0; i < r.value.size(); ++i) {
        std::string where = r.where + "[" + std::to_string(i) + "]";
        static_cast<std::vector<object_ref>*>(at)->push_back(
            lookup(r.value[i], *r.field, *r.holder, where).first);
      }
      return;
    }
    auto [o, c] = lookup(r.value, *r.field, *r.holder, r.where);
    if (r.field->kind == field_kind::object)
      *static_cast<object_ref*>(at) = o;
    else
      static_cast<component_ref_base*>(at)->raw = c ? c->handle() : raw_handle{};
  }

  std::pair<scene_object*, component*> lookup(const json& v, const field_info& f, component& holder,
                                              const std::string& where) {
    if (v.is_null()) return {nullptr, nullptr};
    if (!v.is_string()) fail(where, "expected a reference (\"@path\" or \"$template\") or null");
    std::string s = v;
    std::string kind;
    if (auto hash = s.find('#'); hash != std::string::npos) {
      kind = s.substr(hash + 1);
      s.resize(hash);
    }
    scene_object* o = nullptr;
    if (s.starts_with('$')) {
      o = &w_.template_named(s.substr(1));
    } else if (s.starts_with("@/")) {
      std::string p = s.substr(2);
      auto slash = p.find('/');
      std::string first = p.substr(0, slash);
      for (scene_object* top : tops_)
        if (top->name() == first) {
          o = slash == std::string::npos ? top : top->find_child(p.substr(slash + 1));
          if (o) break;
        }
    } else if (s.starts_with('@')) {
      o = holder.object().find_child(s.substr(1));
    } else {
      fail(where, "references start with @ or $: \"" + s + "\"");
    }
    if (!o) fail(where, "no object at \"" + s + "\"");
    if (f.kind == field_kind::object) return {o, nullptr};
    const component_type* t = f.target;
    if (!kind.empty()) t = component_type::find(kind);
    if (!t) fail(where, "unknown component type \"" + kind + "\"");
    component* c = o->get_component(*t);
    if (!c) fail(where, "no " + t->name + " on \"" + s + "\"");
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
};
}  // namespace

std::vector<scene_object*> content_loader::load_text(world& w, const std::string& text,
                                                     const std::string& origin,
                                                     const object_factory& make,
                                                     const object_factory& place) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw content_error(origin + ": not valid JSON: " + e.what());
  }
  return builder(w, origin, make, place).build(doc);
}

std::vector<scene_object*> content_loader::load(world& w, const std::filesystem::path& file,
                                                const object_factory& make,
                                                const object_factory& place) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw content_error(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return load_text(w, ss.str(), file.string(), make, place);
}

}  // namespace af
