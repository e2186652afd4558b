#pragma once
// Command-line values that read well but can never work with this content and this disk: a
// content directory that is not there, an aircraft or a scene the content lacks.
#include <filesystem>
#include <string>

#include "command_line.h"

namespace af {

// The player's aircraft the content has: player_0, player_1, ... up to the first missing.
int player_aircraft_count(const std::filesystem::path& content);

// One line naming the flag and the value, or empty when the run can start.
std::string launch_check(const launch_options& options);

}  // namespace af
