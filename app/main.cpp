/*
 * Turns the command line into one of four jobs: a store command, a store stress run, a settings
 * command or the game itself. The arguments are parsed, merged with the flags of a replay header
 * if the input script has one, and checked against the disk before a job starts. Refused input
 * ends with a line on stderr and exit code 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "game_app.h"
#include "launch_check.h"
#include "platform/input/input_script.h"
#include "replay_header.h"
#include "settings_command.h"
#include "store_command.h"
#include "store_stress.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  af::parse_result parsed = af::with_replay_header(args, af::parse_command_line(args));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "airfight: %s\n", parsed.error.c_str());
    return 2;
  }
  // Tested after the merge, so an error in the arguments or the replay header is reported in place
  // of the help.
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
  // Comes after the launch check, which lets the two store jobs through without a content
  // directory but not this one.
  if (parsed.options.settings_command) return af::run_settings_command(parsed.options);
  // Both the constructor and run() are covered. An exception of another type is not caught here
  // and leaves main.
  try {
    af::game_app app(parsed.options);
    return app.run();
  } catch (const af::input_script_error& e) {
    std::fprintf(stderr, "airfight: --input-script: %s\n", e.what());
    return 2;
  } catch (const af::input_recorder_error& e) {
    std::fprintf(stderr, "airfight: --record: %s\n", e.what());
    return 2;
  } catch (const af::output_file_error& e) {
    std::fprintf(stderr, "airfight: %s\n", e.what());
    return 2;
  }
}
