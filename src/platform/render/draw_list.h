#pragma once
// What one drawn frame shows, in submit order, built from the components' state without
// touching it: the view, opaque meshes in runs of one pipeline, texture and mesh (each run is
// one instanced draw), terrains, particles in one stream per material, trail ribbons, 3D text
// and the overlay. The GL back end only turns this into calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/overlay_layout.h"

namespace af {

class world;
class interpolation;
class scene_object;
class terrain;
class trail_renderer;
class particle_emitter;
class text_table;
class ui_image;

enum class mesh_pipeline : std::uint8_t {
  lit,      // lit by the sun, fogged, opaque
  blended,  // lit like those, laid over what lies behind by its alpha (clouds)
  glow,     // unlit and added to what lies behind (flames, muzzle flashes)
};

enum class particle_material : std::uint8_t {
  glow,   // added light: tracers, fire, sparks
  smoke,  // blended over what lies behind
};

// Whether a renderer of this mesh draws in the glow pipeline: its light adds to what lies behind.
bool glows(std::string_view mesh);

struct view_state {
  bool has_camera = false;  // without one only the sky and the overlay are drawn
  // Where the game is drawn in the drawable (overlay_layout.h: game_area_of), pixels from the
  // bottom-left; `screen` is its size. Outside it the drawable is black.
  vec4 area{0, 0, 1280, 720};
  mat4 view{1};
  mat4 projection{1};
  vec3 eye{0};
  vec2 screen{1280, 720};
  vec4 fog_colour{0};
  float fog_density = 0;
  vec4 sky_colour{0};
  vec3 sun_direction{0, 1, 0};  // unit, towards the sun
  vec4 sun_colour{1};
  vec4 ambient_colour{0};
};

struct mesh_instance {
  mat4 model{1};
  vec4 colour{1};
  vec4 uv{0, 0, 1, 1};  // offset x, y, scale x, y
};

struct mesh_run {
  mesh_pipeline pipeline = mesh_pipeline::lit;
  std::string_view mesh;
  std::string_view texture;  // empty: plain
  std::uint32_t first = 0;   // into draw_list::instances
  std::uint32_t count = 0;
};

struct terrain_item {
  const terrain* land = nullptr;
  std::uint64_t serial = 0;  // the object's, to keep its built mesh
  std::string_view texture;
  mesh_instance instance;
};

struct particle_instance {
  vec3 centre{0};
  float size = 1;
  vec4 colour{1};
  vec3 stretch{0};  // world-space length and direction of a fast particle's streak
};

struct particle_run {
  particle_material material = particle_material::glow;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct trail_vertex {
  vec3 position{0};
  vec4 colour{1};
  vec2 uv{0};  // along the trail, across it (0..1)
};

struct text_item {
  std::string_view text;  // UTF-8
  vec3 position{0};       // centre: world units for 3D text, screen pixels for the overlay
  float size = 1;         // character height in the same units
  vec4 colour{1};
};

struct overlay_item {
  enum class kind : std::uint8_t { picture, text } what = kind::picture;
  vec4 rect{0};         // a picture's, in screen pixels from the bottom-left
  vec4 uv{0, 0, 1, 1};  // texture coordinates at the bottom-left and the top-right corners
  std::string_view texture;
  text_item text;
  vec4 colour{1};
  int layer = 0;
  std::uint64_t serial = 0;
};

struct draw_list {
  view_state view;
  std::vector<mesh_instance> instances;
  std::vector<mesh_run> runs;  // opaque lit runs first, then blended, then glow
  std::vector<terrain_item> terrains;
  std::vector<particle_instance> particles;
  std::vector<particle_run> particle_runs;  // smoke, then light
  std::vector<trail_vertex> trails;         // triangles, three vertices each
  std::vector<text_item> texts;             // 3D text
  std::vector<overlay_item> overlay;        // in drawing order, later on top
  // Drawn over the whole drawable, bars included, in its pixels: the hint to turn a screen
  // held upright.
  std::vector<text_item> frame_texts;

  void clear();
};

// What a scene may show later, hidden objects included, so the back end can prepare it while
// the scene loads rather than in the frame where a panel first opens.
struct scene_assets {
  std::vector<std::string_view> textures;
  std::vector<std::string_view> meshes;
  std::vector<text_item> texts;  // overlay texts at their size on this screen

  void clear();
};

// Builds `out` (its storage is kept from frame to frame). `drawable` is the drawable size in
// pixels. Reads the world only.
class draw_list_builder {
 public:
  // What a screen held upright shows above the game: a text of the text table.
  static constexpr const char* landscape_hint = "请将屏幕横过来";

  void build(const world& w, const interpolation& motion, vec2 drawable, draw_list& out);
  // Valid until the world changes.
  static void collect_assets(const world& w, vec2 screen, scene_assets& out);

 private:
  struct pending_mesh {
    std::uint64_t key;
    std::uint32_t order;
    mesh_pipeline pipeline;
    std::string_view mesh;
    std::string_view texture;
    mesh_instance instance;
  };
  struct pending_emitter {
    float distance;
    std::uint32_t first, count;
    particle_material material;
  };
  std::uint32_t name_id(std::string_view name);
  void visit(const scene_object& o, vec3 offset, float alpha, const interpolation& motion,
             draw_list& out);
  void add_picture(const scene_object& o, const ui_image& image, overlay_anchor anchor,
                   draw_list& out) const;
  void add_trail(const trail_renderer& t, vec3 head, draw_list& out) const;
  void add_landscape_hint(vec2 drawable, vec4 area, draw_list& out) const;
  const scene_object* eye_object_ = nullptr;
  vec3 eye_offset_{0};
  void add_particles(const particle_emitter& e, draw_list& out);
  void finish_meshes(draw_list& out);
  void finish_particles(draw_list& out);

  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, name_hash, std::equal_to<>> names_;
  std::vector<pending_mesh> meshes_;
  std::vector<pending_emitter> emitters_;
  std::vector<particle_instance> emitted_;
  double now_ = 0;
  const text_table* texts_ = nullptr;
};

}  // namespace af
