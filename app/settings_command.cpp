/*
 * Prints the settings file's path and values to stdout and any problems to stderr, keeping the two
 * apart. Bad entries still give 0; only having no path gives 1.
 */
#include "settings_command.h"

#include <cstdio>

#include "settings.h"

namespace af {

int run_settings_command(const launch_options& options) {
  std::filesystem::path file = settings_file(options.config_dir);
  if (file.empty()) {
    std::fprintf(stderr,
                 "airfight: settings: no home directory; set XDG_CONFIG_HOME or --config-dir\n");
    return 1;
  }
  settings_read read = load_settings(file);
  for (const std::string& e : read.errors)
    std::fprintf(stderr, "airfight: settings: %s\n", e.c_str());
  std::printf("%s\n%s", file.string().c_str(), read.values.to_json().c_str());
  return 0;
}

}  // namespace af
