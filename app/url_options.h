#pragma once
// The page's address as the launch options: "?scene=test&mission=4&seed=7&autopilot&dt=0.02"
// names the same flags as the command line, without the dashes. Runs for tests and benchmarks
// go through here; a player's page has no query at all.
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace af {

struct url_launch {
  launch_options options;
  // Input-script lines, one per "input" parameter, in order; the page has no files to name.
  std::vector<std::string> input_lines;
  // Frames back to back instead of one per animation frame (needs dt).
  bool fast = false;
  std::string error;  // one line naming the bad parameter; empty when fine
};

// `query` is the address's search part, with or without its '?'.
url_launch parse_url_query(std::string_view query);

}  // namespace af
