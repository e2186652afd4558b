// Any text as the English texts (content/text/en.json): it is refused with a content_error, or
// every label then shows a text that is never empty. Anything else escaping, or a crash, is a
// fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/content_loader.h"
#include "platform/core/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  af::text_table texts;
  try {
    texts = af::text_table::parse(text, "fuzz.json");
  } catch (const af::content_error&) {
    return 0;
  }
  texts.current = af::language::en;
  // The input's own bytes as a label, and one every shipped table knows.
  for (const std::string& label : {text, std::string("升级")})
    if (!label.empty() && texts.shown(label).empty()) std::abort();
  return 0;
}
