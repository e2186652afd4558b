// The page's entry: the address's parameters as the command line, the progress opened from the
// browser's storage, then one frame of the game per animation frame.
#include <chrono>
#include <fstream>
#include <memory>

#include "game_app.h"
#include "launch_check.h"
#include "platform/gl/gl_renderer.h"
#include "platform/browser/browser_page.h"
#include "url_options.h"

namespace {
// A run as fast as possible plays frames back to back for this long in each animation frame,
// so the page still draws and answers.
constexpr auto fast_slice = std::chrono::milliseconds(12);
constexpr const char* script_file = "/tmp/input-script.txt";

af::url_launch launch;
std::unique_ptr<af::game_app> app;

void end_run() {
  if (app->finish() == 0)
    af::browser_page::finished(app->summary_json());
  else
    af::browser_page::fail("airfight: the game stopped: its content could not be read (the "
                           "console says why)");
}

// As fast as possible: the first frame of the batch is drawn, the others only stepped.
bool animation_frame() {
  const auto until = std::chrono::steady_clock::now() + fast_slice;
  af::gl_renderer* drawing = app->renderer();
  bool first = true;
  do {
    if (drawing) drawing->skip_drawing(!first);
    first = false;
    if (!app->frame()) {
      end_run();
      return false;
    }
  } while (launch.fast && std::chrono::steady_clock::now() < until);
  af::browser_page::frame_drawn(app->game_world().scene_name());
  return true;
}

bool write_input_script() {
  if (launch.input_lines.empty()) return true;
  std::ofstream out(script_file);
  for (const std::string& line : launch.input_lines) out << line << '\n';
  launch.options.input_script = script_file;
  return static_cast<bool>(out.flush());
}

void begin() {
  try {
    app = std::make_unique<af::game_app>(launch.options);
  } catch (const af::input_script_error& e) {
    af::browser_page::fail(std::string("airfight: input: ") + e.what());
    return;
  }
  af::browser_page::serve_summary([] { return app->summary_json(); });
  app->start();
  af::browser_page::run_frames(animation_frame);
}
}  // namespace

int main() {
  launch = af::parse_url_query(af::browser_page::query());
  std::string problem = launch.error;
  if (problem.empty()) problem = af::launch_check(launch.options);
  if (problem.empty() && !write_input_script()) problem = "input: cannot write the script";
  if (!problem.empty()) {
    af::browser_page::fail("airfight: " + problem);
    return 1;
  }
  launch.options.data_dir = af::browser_page::data_dir;
  af::browser_page::open_storage(begin);
  return 0;
}
