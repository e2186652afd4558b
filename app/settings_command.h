#pragma once
#include "command_line.h"

namespace af {

// "airfight settings": the settings file's path and the values in force.
int run_settings_command(const launch_options& options);

}  // namespace af
