#pragma once
// A bad JSON value as an error message quotes it: its JSON text, non-ASCII escaped, cut short.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/content_json.h"
#include "platform/core/text_excerpt.h"

namespace af {

inline std::string json_excerpt(const nlohmann::json& v) {
  std::string s = v.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  if (s.size() > excerpt_bytes) s = s.substr(0, excerpt_bytes) + "...";
  return s;
}

inline std::string json_excerpt(const json_node& v) { return json_excerpt(v.to_library()); }

}  // namespace af
