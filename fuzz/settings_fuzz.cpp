// Settings files from anywhere: reading never crashes, every complaint is one short line, and
// the settings the game prints read back as the same settings with no complaint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "message_rules.h"
#include "settings.h"

namespace {
// The file's name, the entry's name and a quoted excerpt or two.
constexpr std::size_t max_message_bytes = 400;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const af::settings_read first = af::parse_settings(text, "fuzz.json");
  for (const std::string& e : first.errors) fuzz_rules::check_message(e, max_message_bytes);
  const std::string printed = first.values.to_json();
  const af::settings_read again = af::parse_settings(printed, "printed.json");
  if (!again.errors.empty() || again.values.to_json() != printed) std::abort();
  return 0;
}
