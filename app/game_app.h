#pragma once
// The application: the world with its services, the first scene and the frame loop.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "command_line.h"
#include "frame_report.h"
#include "platform/core/content_loader.h"
#include "platform/core/world.h"
#include "platform/host/android_host.h"
#include "platform/host/desktop_host.h"
#include "platform/host/url_opener.h"
#include "platform/input/input_recorder.h"
#include "platform/input/input_script.h"
#include "platform/input/key_binding.h"
#include "platform/store/progress_store.h"
#include "settings.h"

namespace af {

// A file the run was told to write cannot be opened: the run does not start.
class output_file_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class desktop_session;
class gl_renderer;

class game_app {
 public:
  explicit game_app(const launch_options& options);
  ~game_app();

  // Runs until a stop condition; returns the process exit code.
  int run();
  // The same run in pieces, for a host that owns the loop (the browser draws one frame per
  // animation frame): start() loads the first scene; frame() plays one frame and says whether
  // to go on; finish() ends the run, prints its summary and gives the exit code.
  void start();
  bool frame();
  int finish();
  // One line of JSON describing the run so far.
  std::string summary_json() const;
  world& game_world() { return *world_; }
  // Null when headless.
  desktop_session* desktop() const { return desktop_.get(); }
  gl_renderer* renderer() const { return renderer_; }

 private:
  bool should_stop() const;
  // Runs the step; bad content met on the way ends the run (finish() then gives 1).
  template <class F>
  bool guarded(F&& step) {
    try {
      step();
      return true;
    } catch (const content_error& e) {
      report_content_error(e);
      return false;
    }
  }
  void report_content_error(const content_error& e);
  // The front door's part, app/desktop_door.cpp or app/browser_door.cpp: the window or the
  // page's canvas with their systems, the link opener, where the store is kept, and what the
  // frame loop asks of the window.
  void open_window();
  std::unique_ptr<url_opener> make_url_opener();
  void keep_store(progress_store& store);
  bool window_closed() const;
  bool screenshot_taken() const;
  // Seconds between the display's refreshes; 0 when unknown.
  double refresh_period() const;

  void load_settings_file();
  std::vector<key_binding> bindings() const;
  void read_content();
  void load_texts();
  desktop_pages load_host_pages();
  // The recorded frame's duration in a replay; else real time between frames, or --dt.
  double next_frame_seconds();
  double snapped_to_refresh(double measured) const;
  void finish_recording();
  // Refused store writes are tried again every few seconds of unscaled time.
  void retry_unsaved_progress();
  // `code`, or 1 when progress is left unsaved at the end, which the player is told.
  int keeping_progress(int code);
  void end_cut_short_replay();
  bool output_failed() const;
  int report_output_failure() const;

  launch_options options_;
  settings settings_;                   // the file's in a window; the defaults headless
  std::unique_ptr<android_host> host_;  // outlives the world, which holds a pointer to it
  std::unique_ptr<url_opener> urls_;    // the same
  std::unique_ptr<progress_store> store_;
  std::unique_ptr<input_recorder> recorder_;  // outlives the world, whose input it watches
  std::unique_ptr<world> world_;
  input_script* script_ = nullptr;
  double wall_seconds_ = 0;
  bool failed_ = false;
  std::optional<frame_report> report_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point paced_from_;
  std::unique_ptr<desktop_session> desktop_;  // the desktop's window; its systems are the world's
  gl_renderer* renderer_ = nullptr;           // the window's or the page's; owned by the world
  std::chrono::steady_clock::time_point last_frame_;
  double next_store_retry_ = 0;  // unscaled seconds
};

std::filesystem::path data_dir_for(const launch_options& options);
std::filesystem::path content_dir_for(const launch_options& options);
// What the menu's mission pick writes: the mission, its stage and boss type, no ace duel.
void apply_launch_parameters(const launch_options& o);
// Registers every component type the content may name.
void register_components();

}  // namespace af
