#pragma once
// Command-line values that read well but can never work with this content and this disk: a
// content directory that is not there, an aircraft or a scene the content lacks.
#include <string>

#include "command_line.h"

namespace af {

// One line naming the flag and the value, or empty when the run can start.
std::string launch_check(const launch_options& options);

}  // namespace af
