// Input scripts from anywhere: parsing and feeding never crash, and a refusal is one short line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "message_rules.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"

namespace {
constexpr int frames = 40;
constexpr double frame_seconds = 0.05;  // the first two seconds of a script
// The file name, the line number and a quoted excerpt or two.
constexpr std::size_t max_message_bytes = 200;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    af::world w;  // no scene: a click finds nothing and says so
    w.add_system(std::make_unique<af::input_script>(af::input_script::parse(text, "fuzz.txt")));
    for (int i = 0; i < frames; ++i) w.step(frame_seconds);
  } catch (const af::input_script_error& e) {
    fuzz_rules::check_message(e.what(), max_message_bytes);
  }
  return 0;
}
