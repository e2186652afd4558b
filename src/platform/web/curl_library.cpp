/*
 * Opens libcurl at run time and fills a table of its functions. open calls load once for the
 * process; load tries the files in order, takes the first that opens and looks up each function by
 * name. Failure travels as text: an empty error means that the table is complete.
 */
#include "platform/web/curl_library.h"

#include <dlfcn.h>

namespace af {

namespace {
// Debian's two builds of libcurl 4: with OpenSSL, and with GnuTLS (the one a desktop without
// the first often has already).
const std::vector<const char*> library_files = {"libcurl.so.4", "libcurl-gnutls.so.4"};

template <class F>
bool bind(void* library, const char* name, F& f, std::string& missing) {
  // F comes from the field passed in, so each pointer gets the type curl.h declares.
  f = reinterpret_cast<F>(dlsym(library, name));
  // Names gather across calls, as in "curl_multi_poll, curl_multi_wakeup", so one error lists all
  // that are absent.
  if (!f) missing += std::string(missing.empty() ? "" : ", ") + name;
  return f != nullptr;
}

// Each of dlerror's reasons begins with the file it tried.
void* first_that_opens(const std::vector<const char*>& files, const char*& opened,
                       std::string& error) {
  std::string reasons;
  for (const char* file : files) {
    if (void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
      opened = file;
      return library;
    }
    // dlerror describes the latest failure, so it is read before the next dlopen.
    reasons += std::string(reasons.empty() ? "" : "; ") + dlerror();
  }
  error = "libcurl cannot be opened: " + reasons;
  return nullptr;
}
}  // namespace

curl_library curl_library::load(const std::vector<const char*>& files, std::string& error) {
  // Zeroed, so the pointers are null when no file opens.
  curl_library c{};
  error.clear();
  const char* opened = nullptr;
  void* library = first_that_opens(files, opened, error);
  if (!library) return c;
  std::string missing;
  bind(library, "curl_global_init", c.global_init, missing);
  bind(library, "curl_multi_init", c.multi_init, missing);
  bind(library, "curl_multi_cleanup", c.multi_cleanup, missing);
  bind(library, "curl_multi_add_handle", c.multi_add_handle, missing);
  bind(library, "curl_multi_remove_handle", c.multi_remove_handle, missing);
  bind(library, "curl_multi_perform", c.multi_perform, missing);
  bind(library, "curl_multi_info_read", c.multi_info_read, missing);
  bind(library, "curl_multi_poll", c.multi_poll, missing);
  bind(library, "curl_multi_wakeup", c.multi_wakeup, missing);
  bind(library, "curl_easy_init", c.easy_init, missing);
  bind(library, "curl_easy_cleanup", c.easy_cleanup, missing);
  bind(library, "curl_easy_setopt", c.easy_setopt, missing);
  bind(library, "curl_easy_getinfo", c.easy_getinfo, missing);
  bind(library, "curl_easy_strerror", c.easy_strerror, missing);
  if (!missing.empty()) error = std::string(opened) + " lacks " + missing;
  return c;
}

const curl_library* curl_library::open(std::string& error) {
  static std::string load_error;
  // Runs once, on the first call; a failure is kept too, so later calls give the same error
  // without trying again. load_error is declared first because load writes to it.
  static const curl_library library = load(library_files, load_error);
  // Never closed: transfers and the multi handle live until the service goes.
  error = load_error;
  return load_error.empty() ? &library : nullptr;
}

}  // namespace af
