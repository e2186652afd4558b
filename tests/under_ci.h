#pragma once
// CI has a window and OpenGL: there a test that finds none fails instead of skipping.
#include <cstdlib>
#include <string_view>

namespace af {

inline bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace af
