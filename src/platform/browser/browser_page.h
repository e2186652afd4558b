#pragma once
// The page around the game: what index.html defines on window.airfight, and the storage the
// browser keeps between visits. Nothing here includes emscripten's headers.
#include <functional>
#include <string>

namespace af::browser_page {

// Where the progress store lives: a folder the browser keeps in IndexedDB.
inline constexpr const char* data_dir = "/data";

// The query string of the page's address, without the '?'.
std::string query();
// One clear message over the canvas and on the console; the game does not go on.
void fail(const std::string& text);
// The run's summary line: on the console and in window.airfightSummary.
void finished(const std::string& summary_json);
// After every drawn frame, with the scene it showed.
void frame_drawn(const std::string& scene);

// Calls `frame` once per animation frame until it returns false.
void run_frames(std::function<bool()> frame);
// What the page's airfight.summary() gives: the run so far, as one line of JSON.
void serve_summary(std::function<std::string()> summary);

// Takes the page's lock on the progress (a second tab is refused), mounts data_dir and reads
// what the browser kept into it, then calls `ready` from the browser's event loop.
void open_storage(std::function<void()> ready);
// Copies data_dir back to the browser's storage; a copy asked for while one runs follows it.
void save_storage();

}  // namespace af::browser_page
