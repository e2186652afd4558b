// Recording headers from anywhere: reading never crashes, a refusal is one short line, and a
// header that is taken starts the run only as a recorder could have: it names no file, no
// folder, no server and no mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "message_rules.h"
#include "replay_header.h"

namespace {
constexpr std::size_t max_message_bytes = 200;

// Everything a header must leave as it was.
bool only_the_start(const af::launch_options& o) {
  const af::launch_options d;
  return o.headless == d.headless && o.data_dir.empty() && o.content_dir.empty() &&
         o.log_file.empty() && o.ad_server.empty() && o.input_script.empty() &&
         o.record_file.empty() && o.config_dir.empty() && o.screenshot.empty() &&
         !o.screenshot_at && !o.seconds && o.until_scene.empty() && o.soak == 0 && !o.autopilot &&
         !o.real_time && !o.dt_given && !o.settings_command && o.store_command.empty() &&
         o.store_stress.empty() && !o.report_every && o.language.empty() && !o.fullscreen;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view first = text.substr(0, text.find('\n'));
  af::replay_header_content(text.substr(std::min(first.size() + 1, text.size())));
  const auto flags = af::replay_header_flags(first);
  if (!flags) return 0;
  const std::string why = af::refused_header_flag(*flags);
  if (!why.empty()) {
    fuzz_rules::check_message(why, max_message_bytes);
    return 0;
  }
  const af::parse_result parsed = af::parse_command_line(*flags);
  if (parsed.error.empty() && (parsed.help || !only_the_start(parsed.options))) std::abort();
  if (!parsed.error.empty()) fuzz_rules::check_message(parsed.error, max_message_bytes);
  return 0;
}
