#include "desktop_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/desktop/sdl_window.h"

// Present when the desktop code is linked into the program; the game's own binary leaves it out.
extern "C" af::desktop_session* airfight_open_desktop(af::world& w,
                                                      const af::desktop_launch& launch)
    __attribute__((weak));

namespace af {

namespace {
constexpr const char* module_file = "airfight-desktop.so";

std::filesystem::path own_folder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

// Beside the binary in a build, under lib/airfight in an install. Never closed: the world's
// systems run its code until the process ends.
open_desktop_function load_module() {
  const std::filesystem::path here = own_folder();
  std::string errors;
  for (const std::filesystem::path& file :
       {here / module_file, here.parent_path() / "lib" / "airfight" / module_file}) {
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      errors += std::string("; ") + dlerror();
      continue;
    }
    if (void* entry = dlsym(module, open_desktop_symbol))
      return reinterpret_cast<open_desktop_function>(entry);
    errors += "; " + file.string() + " has no " + open_desktop_symbol;
  }
  throw desktop_error("cannot load the window module" + errors);
}
}  // namespace

desktop_session::~desktop_session() = default;

std::unique_ptr<desktop_session> open_desktop(world& w, const desktop_launch& launch) {
  open_desktop_function open = airfight_open_desktop ? &airfight_open_desktop : load_module();
  return std::unique_ptr<desktop_session>(open(w, launch));
}

}  // namespace af
