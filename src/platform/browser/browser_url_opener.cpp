#include "platform/browser/browser_url_opener.h"

#include <emscripten/emscripten.h>

#include "platform/core/log_service.h"

namespace af {

namespace {
// A blocked pop-up gives null; the page has nothing more to say about it.
EM_JS(int, open_in_new_tab, (const char* url), {
  return window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer') !== null ? 1 : 0;
});
}  // namespace

void browser_url_opener::open(const std::string& url) {
  if (!is_openable_url(url, "")) {
    log_.warning("open url: the browser opens web addresses only: " + url);
    return;
  }
  log_.info("open url " + url);
  open_in_new_tab(url.c_str());
}

}  // namespace af
