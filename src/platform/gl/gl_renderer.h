#pragma once
// Draws the world each frame: it builds the draw list from the components' state and turns
// it into OpenGL calls (3.3 core, or WebGL 2 in the browser), then shows the frame. After each physics step it notes where the
// bodies are, so motion is drawn smoothly between steps. It never writes to the world.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/world.h"
#include "platform/gl/glyph_atlas.h"

namespace af {

class gl_surface;

struct renderer_options {
  std::filesystem::path font = glyph_atlas::default_font;
  // Where F12 saves its pictures.
  std::filesystem::path screenshot_dir;
  // A picture of the frame at `screenshot_at` seconds of running time (paused time counts, so
  // a paused battle can be shown), then screenshot_taken().
  std::filesystem::path screenshot_file;
  std::optional<double> screenshot_at;
};

struct frame_stats {
  int draw_calls = 0;
  double build_seconds = 0;   // the draw list
  double submit_seconds = 0;  // our GL calls, before the driver's swap
  double submit_cpu_seconds = 0;  // this thread's processor time over those calls
  double swap_seconds = 0;
};

class gl_renderer : public world_system {
 public:
  // Throws gl_error when a shader does not build.
  gl_renderer(gl_surface& window, world& w, const renderer_options& options);
  ~gl_renderer() override;

  void fixed_step(world& w, float dt) override;
  void after_frame(world& w) override;
  void on_object_destroyed(scene_object& o) override;

  // Frames stepped while this is set are not drawn (a run as fast as possible draws one frame
  // of each batch it steps).
  void skip_drawing(bool skip);

  bool screenshot_taken() const;
  const frame_stats& last_frame() const;

 private:
  struct state;
  std::unique_ptr<state> s_;
};

}  // namespace af
