/*
 * Joins the C++ game to the JavaScript of the page around it. Messages go out through page_call,
 * which looks up a hook on window.airfight and has fallbacks when the hook is absent. Calls come
 * back through the exported C functions at the end, which reach the game through the std::function
 * globals below; these are stored first, because the browser calls later from its event loop.
 * Storage is an IDBFS folder: syncfs(true) fills it from IndexedDB, syncfs(false) writes it back.
 */
#include "platform/browser/browser_page.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <utility>

namespace af::browser_page {

namespace {
std::function<void()> storage_ready;
std::function<bool()> one_frame;
std::function<std::string()> summary_source;

void animation_frame() {
  // The frame function answers false when the game is over; cancelling stops the browser from
  // calling this again.
  if (!one_frame()) emscripten_cancel_main_loop();
}

// The text is allocated on the C heap, with one byte more for the terminating zero, and belongs to
// the caller: query() copies it and frees it.
EM_JS(char*, page_query, (), {
  const q = window.location.search.substring(1);
  const n = lengthBytesUTF8(q) + 1;
  const p = _malloc(n);
  stringToUTF8(q, p, n);
  return p;
});

EM_JS(void, page_call, (const char* hook, const char* text), {
  const h = UTF8ToString(hook);
  const t = UTF8ToString(text);
  const page = window.airfight || {};
  if (typeof page[h] === 'function') {
    page[h](t);
  } else if (h === 'finished') {
    // Without a hook of the page's own, the summary is kept as a parsed object. A "frame" message
    // is dropped, since it comes with every drawn frame, and other texts go to the console.
    window.airfightSummary = JSON.parse(t);
  } else if (h !== 'frame') {
    console.error(t);
  }
});

// One writer: the Web Lock is held for as long as the page lives; a second tab asks without
// waiting and is refused. Then the folder is mounted and filled from IndexedDB.
EM_JS(void, page_open_storage, (const char* folder, const char* refusal), {
  const dir = UTF8ToString(folder);
  const refused = UTF8ToString(refusal);
  const mount = () => {
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, err => {
      if (err) console.error('progress: cannot read the saved progress: ' + err);
      _airfight_storage_ready();
    });
  };
  if (!navigator.locks) {
    mount();
    return;
  }
  navigator.locks.request('airfight-progress', {ifAvailable : true}, lock => {
    if (!lock) {
      const page = window.airfight || {};
      if (typeof page.fail === 'function') page.fail(refused);
      else console.error(refused);
      // Returning here leaves the ready callback uncalled, so whatever waits for storage does not
      // start in the refused tab.
      return;
    }
    mount();
    return new Promise(() => {});
  });
});

// At most one syncfs runs at a time. Requests made meanwhile only set `again`, so three of them
// during one copy cause a single further copy, which picks up what all three wanted saved.
EM_JS(void, page_save_storage, (), {
  const s = Module.airfightSaving || (Module.airfightSaving = {running : false, again : false});
  if (s.running) {
    s.again = true;
    return;
  }
  s.running = true;
  const run = () => FS.syncfs(false, err => {
    if (err) console.error('progress: cannot save: ' + err);
    if (s.again) {
      s.again = false;
      run();
      return;
    }
    s.running = false;
  });
  run();
});

// A hidden page may never come back: what it has goes to storage now.
EM_JS(void, save_when_hidden, (), {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') _airfight_save_storage();
  });
});
}  // namespace

std::string query() {
  char* q = page_query();
  std::string text = q;
  free(q);
  return text;
}

void fail(const std::string& text) { page_call("fail", text.c_str()); }
void finished(const std::string& summary_json) { page_call("finished", summary_json.c_str()); }
void frame_drawn(const std::string& scene) { page_call("frame", scene.c_str()); }

void open_storage(std::function<void()> ready) {
  storage_ready = std::move(ready);
  page_open_storage(data_dir,
                    "Airfight is already open in another tab or window. Close it, then reload "
                    "this page: only one of them can keep your progress.");
  save_when_hidden();
}

void save_storage() { page_save_storage(); }

void run_frames(std::function<bool()> frame) {
  one_frame = std::move(frame);
  // 0 frames per second means the browser's own animation rate; false lets this call return to its
  // caller instead of unwinding the stack, so code after run_frames still runs.
  emscripten_set_main_loop(animation_frame, 0, false);
}

void serve_summary(std::function<std::string()> summary) { summary_source = std::move(summary); }

}  // namespace af::browser_page

extern "C" {
EMSCRIPTEN_KEEPALIVE void airfight_storage_ready() {
  if (af::browser_page::storage_ready) af::browser_page::storage_ready();
}
EMSCRIPTEN_KEEPALIVE void airfight_save_storage() { af::browser_page::save_storage(); }
// Kept until the next call: the page copies it at once.
EMSCRIPTEN_KEEPALIVE const char* airfight_summary() {
  static std::string line;
  // Before a source is set the answer is "null", which is still valid JSON.
  line = af::browser_page::summary_source ? af::browser_page::summary_source() : "null";
  return line.c_str();
}
}
