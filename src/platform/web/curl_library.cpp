#include "platform/web/curl_library.h"

#include <dlfcn.h>

namespace af {

namespace {
constexpr const char* library_file = "libcurl.so.4";

template <class F>
bool bind(void* library, const char* name, F& f, std::string& missing) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (!f) missing += std::string(missing.empty() ? "" : ", ") + name;
  return f != nullptr;
}

curl_library load(std::string& error) {
  curl_library c{};
  void* library = dlopen(library_file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = dlerror();
    return c;
  }
  std::string missing;
  bind(library, "curl_global_init", c.global_init, missing);
  bind(library, "curl_multi_init", c.multi_init, missing);
  bind(library, "curl_multi_cleanup", c.multi_cleanup, missing);
  bind(library, "curl_multi_add_handle", c.multi_add_handle, missing);
  bind(library, "curl_multi_remove_handle", c.multi_remove_handle, missing);
  bind(library, "curl_multi_perform", c.multi_perform, missing);
  bind(library, "curl_multi_info_read", c.multi_info_read, missing);
  bind(library, "curl_easy_init", c.easy_init, missing);
  bind(library, "curl_easy_cleanup", c.easy_cleanup, missing);
  bind(library, "curl_easy_setopt", c.easy_setopt, missing);
  bind(library, "curl_easy_getinfo", c.easy_getinfo, missing);
  bind(library, "curl_easy_strerror", c.easy_strerror, missing);
  if (!missing.empty()) error = std::string(library_file) + " lacks " + missing;
  return c;
}
}  // namespace

const curl_library* curl_library::open(std::string& error) {
  static std::string load_error;
  static const curl_library library = load(load_error);
  // Never closed: transfers and the multi handle live until the service goes.
  error = load_error;
  return load_error.empty() ? &library : nullptr;
}

}  // namespace af
