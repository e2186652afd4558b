#pragma once
// One table per type: its editor-settable fields and its methods callable by name. The content
// loader, template copies, messages, buttons, timed repeats and JSON records all read it.
#include <cassert>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace af {

class component;
class component_type;
class type_description;

// The one argument a message, a button or a named call may carry.
using message_arg = std::variant<std::monostate, int, float, bool, std::string>;

enum class field_kind {
  boolean,
  integer,
  number,
  text,
  vector2,
  vector3,
  colour,
  object,
  component_reference,
  record  // a plain described record (JSON replies), or a list of them
};

// What a content file may set a field to, beyond fitting the field's type. Numbers (each
// item of a vector or a list) lie in [min, max]; text, when choices are given, is one of them.
struct field_limits {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  std::vector<std::string> choices;
};
inline field_limits at_least(double min) { return {.min = min, .choices = {}}; }
inline field_limits between(double min, double max) {
  return {.min = min, .max = max, .choices = {}};
}
inline field_limits one_of(std::vector<std::string> choices) {
  return {.choices = std::move(choices)};
}

struct field_info {
  std::string name;
  field_kind kind;
  bool is_list = false;
  const component_type* target = nullptr;  // component references: the kind referred to
  std::function<void*(void*)> address;     // object pointer -> field pointer
  field_limits limits;
  const type_description* record = nullptr;  // records: the record's own table
  // Lists of records: resizing the list and the address of one item.
  std::function<void(void*, std::size_t)> resize_list;
  std::function<void*(void*, std::size_t)> list_item;
};

struct method_info {
  std::string name;
  bool takes_arg = false;
  std::function<void(void*, const message_arg&)> call;
};

class type_description {
 public:
  const field_info* find_field(std::string_view name) const;
  const method_info* find_method(std::string_view name) const;
  std::vector<field_info> fields;
  std::vector<method_info> methods;
};

template <class F>
struct field_traits;
#define AF_FIELD_KIND(type, k)                        \
  template <>                                         \
  struct field_traits<type> {                         \
    static constexpr field_kind kind = field_kind::k; \
  };
AF_FIELD_KIND(bool, boolean)
AF_FIELD_KIND(int, integer)
AF_FIELD_KIND(float, number)
AF_FIELD_KIND(std::string, text)
AF_FIELD_KIND(vec2, vector2)
AF_FIELD_KIND(vec3, vector3)
AF_FIELD_KIND(vec4, colour)
AF_FIELD_KIND(object_ref, object)
#undef AF_FIELD_KIND
template <class T>
struct field_traits<ref<T>> {
  static constexpr field_kind kind = field_kind::component_reference;
};

template <class T>
const component_type& component_type_of();

template <class T>
class describer;

// A plain record (no component) with its own describe table.
template <class T>
concept described_record = !std::is_base_of_v<component, T> && requires(describer<T> & d) {
  T::describe(d);
};

template <class F>
concept record_list = requires {
  typename F::value_type;
}
&&described_record<typename F::value_type>;

template <class T>
const type_description& record_description() {
  static const type_description table = [] {
    type_description d;
    describer<T> w(d);
    T::describe(w);
    return d;
  }();
  return table;
}

// Converts a message argument to a method's parameter; numbers convert between each other.
template <class A>
A arg_as(const message_arg& a);
template <>
int arg_as<int>(const message_arg& a);
template <>
float arg_as<float>(const message_arg& a);
template <>
bool arg_as<bool>(const message_arg& a);
template <>
std::string arg_as<std::string>(const message_arg& a);

// A routine returned by a method called by name is started, owned by that component.
void start_named_routine(void* owner_component, routine r);

template <class T>
class describer {
 public:
  explicit describer(type_description& d) : d_(d) {}

  template <class F>
  describer& field(std::string name, F T::*member, field_limits limits = {}) {
    field_info f{std::move(name),
                 field_kind::boolean,
                 false,
                 nullptr,
                 [member](void* o) -> void* { return &(self(o)->*member); },
                 std::move(limits),
                 nullptr,
                 {},
                 {}};
    fill_kind<F>(f);
    if constexpr (record_list<F>) {
      f.resize_list = [member](void* o, std::size_t n) { (self(o)->*member).resize(n); };
      f.list_item = [member](void* o, std::size_t i) -> void* { return &(self(o)->*member)[i]; };
    }
    d_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R>
  describer& method(std::string name, R (T::*m)()) {
    d_.methods.push_back({std::move(name), false, [m](void* o, const message_arg&) {
                            T* t = self(o);
                            if constexpr (std::is_same_v<R, routine>)
                              start_named_routine(o, (t->*m)());
                            else
                              (t->*m)();
                          }});
    return *this;
  }

  template <class R, class A>
  describer& method(std::string name, R (T::*m)(A)) {
    using arg_t = std::remove_cvref_t<A>;
    d_.methods.push_back({std::move(name), true, [m](void* o, const message_arg& a) {
                            T* t = self(o);
                            if constexpr (std::is_same_v<R, routine>)
                              start_named_routine(o, (t->*m)(arg_as<arg_t>(a)));
                            else
                              (t->*m)(arg_as<arg_t>(a));
                          }});
    return *this;
  }

 private:
  // Components are passed as component*, plain records as their own pointer.
  static T* self(void* o) {
    if constexpr (std::is_base_of_v<component, T>)
      return static_cast<T*>(static_cast<component*>(o));
    else
      return static_cast<T*>(o);
  }

  template <class F>
  static void fill_kind(field_info& f) {
    if constexpr (described_record<F>) {
      f.kind = field_kind::record;
      f.record = &record_description<F>();
    } else if constexpr (requires { typename F::value_type; } && !std::is_same_v<F, std::string> &&
                         !std::is_same_v<F, vec2> && !std::is_same_v<F, vec3> &&
                         !std::is_same_v<F, vec4>) {
      f.is_list = true;
      fill_kind<typename F::value_type>(f);
      assert(f.kind != field_kind::component_reference && "lists hold objects, not components");
    } else {
      f.kind = field_traits<F>::kind;
      if constexpr (field_traits<F>::kind == field_kind::component_reference)
        f.target = &component_type_of<typename ref_target<F>::type>();
    }
  }
  template <class F>
  struct ref_target;
  template <class C>
  struct ref_target<ref<C>> {
    using type = C;
  };

  type_description& d_;
};

}  // namespace af
