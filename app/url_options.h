#pragma once
// The page's address as the command line: "?scene=test&mission=4&seed=7&autopilot&dt=0.02&fast
// &input=LINE&input=LINE" gives the launch options the same flags would. Only the flags a run
// in a page has use for are known; values are percent-decoded, '+' is a space.
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace af {

struct url_launch {
  parse_result parsed;  // its error names the bad parameter
  // Frames back to back, as many to an animation frame as fit (needs dt).
  bool fast = false;
  // The input script, one line per "input" parameter in their order.
  std::vector<std::string> input_lines;
};

url_launch parse_url_options(std::string_view query);

}  // namespace af
