#pragma once
// The first lines of a recording: the flags that make its replay start as the recorded run did,
// and the content it was flown with. A replay takes from its header only the flags a recorder
// writes (seed, scene, battle choice, aircraft, the Android side, skirmish sides), so a shared
// recording can set no path, no server and no mode.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace af {

// The flags that make a replay of this run start as it did; input, frame durations and the
// end are in the replay's lines.
std::vector<std::string> replay_flags(const launch_options& o);
// The comment lines a recording starts with: replay_flags, then the content's hash.
std::vector<std::string> replay_header(const launch_options& o, const std::string& content);
// The flags named by a recording's first line; nullopt when the line is no such header.
std::optional<std::vector<std::string>> replay_header_flags(std::string_view first_line);
// The content hash named by a header line; nullopt when the line names none.
std::optional<std::string> replay_header_content(std::string_view line);
// Empty when every flag is one a recorder writes (with its value); else a line naming the first
// that is not.
std::string refused_header_flag(const std::vector<std::string>& flags);

// The command line of a run whose input script is a recording: the header's flags first, so
// those given on the command line win. A header with another flag, or recorded with other
// content than this run plays, gives an error.
parse_result with_replay_header(const std::vector<std::string>& args, parse_result parsed);

}  // namespace af
