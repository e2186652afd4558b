/*
 * Finds fields and methods by name and turns a message argument into the type a method takes. The
 * wrappers that describer builds call arg_as, so an argument of another type is converted, and an
 * empty one gives 0, false or empty text.
 */
#include "platform/core/reflection.h"

#include "platform/core/char_conv.h"


namespace af {

// The pointer aims into the fields vector, so adding a field later can leave it dangling.
const field_info* type_description::find_field(std::string_view name) const {
  for (const field_info& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

const method_info* type_description::find_method(std::string_view name) const {
  for (const method_info& m : methods)
    if (m.name == name) return &m;
  return nullptr;
}

template <>
int arg_as<int>(const message_arg& a) {
  if (auto* i = std::get_if<int>(&a)) return *i;
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
  if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&a)) {
    int v = 0;
    af::from_chars(s->data(), s->data() + s->size(), v);
    return v;
  }
  return 0;
}

template <>
float arg_as<float>(const message_arg& a) {
  if (auto* f = std::get_if<float>(&a)) return *f;
  if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
  if (auto* b = std::get_if<bool>(&a)) return *b ? 1.0f : 0.0f;
  if (auto* s = std::get_if<std::string>(&a)) {
    float v = 0;
    af::from_chars(s->data(), s->data() + s->size(), v);
    return v;
  }
  return 0;
}

template <>
bool arg_as<bool>(const message_arg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b;
  // Other types go through int, so 0.5 truncates to 0 and reads as false.
  return arg_as<int>(a) != 0;
}

template <>
std::string arg_as<std::string>(const message_arg& a) {
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&a)) return float_text(*f);
  if (auto* b = std::get_if<bool>(&a)) return *b ? "True" : "False";
  return {};
}

}  // namespace af
