#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "game_app.h"
#include "launch_check.h"
#include "platform/input/input_script.h"
#include "settings_command.h"
#include "store_command.h"
#include "store_stress.h"

namespace {
// A recording replayed as an input script starts as the recorded run did: the flags of its
// header come first, so those given on the command line win.
af::parse_result with_replay_flags(const std::vector<std::string>& args, af::parse_result parsed) {
  if (!parsed.error.empty() || parsed.options.input_script.empty()) return parsed;
  // Only a plain file: opening a pipe would wait for a writer (the script reader refuses it).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(parsed.options.input_script, ec)) return parsed;
  std::ifstream in(parsed.options.input_script);
  std::string first;
  constexpr std::streamsize max_header = 4096;
  first.resize(max_header);
  in.getline(first.data(), max_header);
  first.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount() - 1, 0)));
  auto flags = af::replay_header_flags(first);
  if (!flags) return parsed;
  flags->insert(flags->end(), args.begin(), args.end());
  af::parse_result replay = af::parse_command_line(*flags);
  if (!replay.error.empty())
    replay.error = parsed.options.input_script + ": the replay header: " + replay.error;
  return replay;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  af::parse_result parsed = with_replay_flags(args, af::parse_command_line(args));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "airfight: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.help) {
    std::printf("%s", af::usage_text().c_str());
    return 0;
  }
  if (std::string problem = af::launch_check(parsed.options); !problem.empty()) {
    std::fprintf(stderr, "airfight: %s\n", problem.c_str());
    return 2;
  }
  if (!parsed.options.store_command.empty()) return af::run_store_command(parsed.options);
  if (!parsed.options.store_stress.empty()) return af::run_store_stress(parsed.options);
  if (parsed.options.settings_command) return af::run_settings_command(parsed.options);
  try {
    af::game_app app(parsed.options);
    return app.run();
  } catch (const af::input_script_error& e) {
    std::fprintf(stderr, "airfight: --input-script: %s\n", e.what());
    return 2;
  } catch (const af::input_recorder_error& e) {
    std::fprintf(stderr, "airfight: --record: %s\n", e.what());
    return 2;
  }
}
