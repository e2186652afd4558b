#include "platform/gl/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <unordered_map>

#include "platform/core/scene_object.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/gl_shaders.h"
#include "platform/gl/overlay_geometry.h"
#include "platform/gl/png_writer.h"
#include "platform/physics/physics.h"
#include "platform/render/draw_list.h"
#include "platform/render/generated_texture.h"
#include "platform/render/interpolation.h"
#include "platform/render/mesh_library.h"
#include "platform/render/mip_chain.h"
#include "platform/render/runtime_textures.h"
#include "platform/render/terrain_mesh.h"
#include "platform/ui/overlay_layout.h"

namespace af {

namespace {
using clock_type = std::chrono::steady_clock;

// Glyphs of 3D text are rasterised at this size and scaled to the text's world height.
constexpr int world_text_pixels = 48;
// Overlay text gets a shadow this many pixels down-right, so it reads over the sky.
constexpr float text_shadow_pixels = 2.0f;
constexpr vec4 text_shadow_colour{0, 0, 0, 0.55f};
constexpr float panel_corner_pixels = 10.0f;
constexpr const char* glow_sprite = "particle_soft";
constexpr const char* smoke_sprite = "smoke";

struct gpu_mesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei index_count = 0;
};

void free_mesh(gpu_mesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vertices);
  glDeleteBuffers(1, &m.indices);
}

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

// The calling thread's own processor time: a software driver's rasterising threads apart.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void attribute(GLuint index, GLint size, GLsizei stride, std::size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(index, divisor);
}

// A stream's buffers, filled in turn, each once per frame: a frame never rewrites a buffer the
// driver may still be drawing from. (Given the same size, a driver may write the data into the
// old storage, and a software one then waits for every draw that reads it.)
struct stream_ring {
  static constexpr int size = 3;
  GLuint buffers[size] = {};
  int at = 0;
  GLuint current() const { return buffers[at]; }
};

// Streams a vector into the ring's next buffer and leaves that one bound.
template <class T>
void stream(GLenum target, stream_ring& ring, const std::vector<T>& data) {
  ring.at = (ring.at + 1) % stream_ring::size;
  glBindBuffer(target, ring.current());
  glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
               GL_STREAM_DRAW);
}

// The vertex layouts of the streams a vertex array reads, pointed at the buffer bound now.
void point_trail_vertices() {
  constexpr auto ts = static_cast<GLsizei>(sizeof(trail_vertex));
  attribute(0, 3, ts, offsetof(trail_vertex, position));
  attribute(1, 4, ts, offsetof(trail_vertex, colour));
  attribute(2, 2, ts, offsetof(trail_vertex, uv));
}

void point_overlay_vertices() {
  constexpr auto os = static_cast<GLsizei>(sizeof(overlay_vertex));
  attribute(0, 3, os, offsetof(overlay_vertex, position));
  attribute(1, 2, os, offsetof(overlay_vertex, uv));
  attribute(2, 4, os, offsetof(overlay_vertex, colour));
  attribute(3, 4, os, offsetof(overlay_vertex, shape));
}

GLuint make_texture(int w, int h, GLenum format, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format,
               GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// The bound texture's smaller levels, made on the CPU (mip_chain.h says why), sampled
// between the two nearest.
void upload_smaller_levels(const image_data& image) {
  std::vector<image_data> levels = mip_chain(image);
  for (std::size_t i = 0; i < levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width,
                 levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[i].rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

std::string timestamp_name() {
  std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "airfight-%Y%m%d-%H%M%S.png", std::localtime(&now));
  return text;
}
}  // namespace

struct gl_renderer::state {
  state(gl_surface& window, world& w, const renderer_options& options)
      : window(window),
        context(window.context()),
        options(options),
        meshes(w.content_dir(), w.log),
        atlas(options.font, w.log),
        sky("sky", shaders::sky_vertex, shaders::sky_fragment),
        mesh("mesh", shaders::mesh_vertex, shaders::mesh_fragment),
        particle("particle", shaders::particle_vertex, shaders::particle_fragment),
        trail("trail", shaders::trail_vertex, shaders::trail_fragment),
        overlay("overlay", shaders::overlay_vertex, shaders::overlay_fragment),
        log(w.log) {}

  gl_surface& window;
  std::shared_ptr<gl_context> context;
  renderer_options options;
  mesh_library meshes;
  glyph_atlas atlas;
  gl_program sky, mesh, particle, trail, overlay;
  log_service& log;

  interpolation motion;
  draw_list_builder builder;
  draw_list list;
  frame_stats stats;
  bool screenshot_taken = false;
  bool skip_drawing = false;
  std::uint64_t prepared_scene = 0;
  scene_assets assets;

  std::map<std::string, gpu_mesh, std::less<>> gpu_meshes;  // vao 0: the mesh does not exist
  struct gpu_terrain {
    gpu_mesh mesh;
    std::vector<terrain_tile> tiles;
  };
  std::unordered_map<std::uint64_t, gpu_terrain> terrains;  // by object serial
  GLuint empty_vao = 0;
  stream_ring instance_stream;
  GLuint particle_vao = 0, corner_buffer = 0;
  stream_ring particle_stream;
  GLuint trail_vao = 0;
  stream_ring trail_stream;
  // World text and the overlay share the vertex array, each with its own stream.
  GLuint overlay_vao = 0;
  stream_ring text_stream, overlay_stream;
  GLuint white = 0, glyphs = 0;
  std::map<std::string, GLuint, std::less<>> textures;                 // 0: no such picture
  std::map<std::string, std::uint64_t, std::less<>> runtime_versions;  // of those uploaded
  struct overlay_batch {
    GLuint texture;
    GLsizei first, count;
  };
  std::vector<overlay_batch> overlay_batches;
  int glyphs_height = 0;
  // The frame's laid-out text: in the scene, and the overlay's pictures and text, then from
  // frame_texts_first the texts over the whole drawable.
  std::vector<overlay_vertex> text_vertices, overlay_vertices;
  GLsizei frame_texts_first = 0;

  void init();
  void release();
  gpu_mesh upload(const mesh_data& m);
  const gpu_mesh* mesh_named(std::string_view name);
  // The generated picture by that name, or 0 (logged once).
  GLuint texture_named(std::string_view name);
  void draw(world& w);
  void set_scene_uniforms(gl_program& p, const mat4& view_projection);
  void draw_sky();
  void draw_meshes(const mat4& view_projection);
  void draw_tiles_in_view(const std::vector<terrain_tile>& tiles, const mat4& clip_from_land);
  void draw_particles(const mat4& view_projection);
  void draw_trails(const mat4& view_projection);
  void lay_out_texts();
  void lay_out_overlay();
  void lay_out_frame_texts();
  void draw_world_text(const mat4& view_projection);
  void draw_overlay();
  void draw_frame_texts(ivec2 size);
  void begin_overlay(const mat4& matrix);
  void upload_glyphs();
  void prepare_scene(const world& w, vec2 screen);
  void warm_overlay_pictures();
  bool save_screenshot(const std::filesystem::path& file);
};

void gl_renderer::state::init() {
  glGenVertexArrays(1, &empty_vao);
  for (stream_ring* r :
       {&instance_stream, &particle_stream, &trail_stream, &text_stream, &overlay_stream})
    glGenBuffers(stream_ring::size, r->buffers);

  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &particle_vao);
  glBindVertexArray(particle_vao);
  glGenBuffers(1, &corner_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, corner_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  attribute(0, 2, 2 * sizeof(float), 0);

  glGenVertexArrays(1, &trail_vao);
  glBindVertexArray(trail_vao);
  glBindBuffer(GL_ARRAY_BUFFER, trail_stream.current());
  point_trail_vertices();

  glGenVertexArrays(1, &overlay_vao);
  glBindVertexArray(overlay_vao);
  glBindBuffer(GL_ARRAY_BUFFER, overlay_stream.current());
  point_overlay_vertices();
  glBindVertexArray(0);

  const std::uint8_t white_pixel[] = {255, 255, 255, 255};
  white = make_texture(1, 1, GL_RGBA, white_pixel);
  glyphs = make_texture(atlas.width(), atlas.height(), GL_RED, atlas.pixels().data());
  glyphs_height = atlas.height();
  atlas.take_dirty_rows();
}

void gl_renderer::state::release() {
  context->make_current();
  for (auto& [name, m] : gpu_meshes)
    if (m.vao) free_mesh(m);
  for (auto& [serial, t] : terrains) free_mesh(t.mesh);
  GLuint vaos[] = {empty_vao, particle_vao, trail_vao, overlay_vao};
  glDeleteVertexArrays(4, vaos);
  glDeleteBuffers(1, &corner_buffer);
  for (stream_ring* r :
       {&instance_stream, &particle_stream, &trail_stream, &text_stream, &overlay_stream})
    glDeleteBuffers(stream_ring::size, r->buffers);
  GLuint own[] = {white, glyphs};
  glDeleteTextures(2, own);
  for (auto& [name, t] : textures)
    if (t) glDeleteTextures(1, &t);
}

gpu_mesh gl_renderer::state::upload(const mesh_data& m) {
  gpu_mesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(mesh_vertex)),
               m.vertices.data(), GL_STATIC_DRAW);
  constexpr auto vs = static_cast<GLsizei>(sizeof(mesh_vertex));
  attribute(0, 3, vs, offsetof(mesh_vertex, position));
  attribute(1, 3, vs, offsetof(mesh_vertex, normal));
  attribute(2, 4, vs, offsetof(mesh_vertex, colour));
  attribute(3, 2, vs, offsetof(mesh_vertex, uv));
  glGenBuffers(1, &g.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(m.indices.size());
  glBindVertexArray(0);
  return g;
}

const gpu_mesh* gl_renderer::state::mesh_named(std::string_view name) {
  auto it = gpu_meshes.find(name);
  if (it == gpu_meshes.end()) {
    const mesh_data* data = meshes.find(name);
    it = gpu_meshes.emplace(std::string(name), data ? upload(*data) : gpu_mesh{}).first;
  }
  return it->second.vao ? &it->second : nullptr;
}

GLuint gl_renderer::state::texture_named(std::string_view name) {
  if (name.empty()) return 0;
  // A picture put while the game runs replaces what was uploaded under its name.
  const runtime_texture* fresh = runtime_textures::find(name);
  auto it = textures.find(name);
  if (it != textures.end()) {
    if (!fresh || runtime_versions[it->first] == fresh->version) return it->second;
    if (it->second) glDeleteTextures(1, &it->second);
    textures.erase(it);
  }
  image_data generated;
  if (fresh)
    runtime_versions[std::string(name)] = fresh->version;
  else
    generated = generate_texture(name);
  const image_data& image = fresh ? *fresh->image : generated;
  GLuint t = 0;
  if (image.width > 0) {
    t = make_texture(image.width, image.height, GL_RGBA, image.rgba.data());
    // A picture that arrives while the game runs lies on the overlay near its own size: making
    // its smaller levels would only put a spike into the frame it arrives in.
    if (!fresh) upload_smaller_levels(image);
    // The land's detail tiles; overlay pictures stretch their edge pixels instead (a sight
    // wider than its square) and never bleed the opposite edge into their border.
    GLint wrap = name.starts_with("ui/") ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  } else {
    log.warning("texture \"" + std::string(name) + "\": no such picture; drawn plain");
  }
  textures.emplace(std::string(name), t);
  return t;
}

void gl_renderer::state::set_scene_uniforms(gl_program& p, const mat4& view_projection) {
  const view_state& v = list.view;
  p.use();
  p.set("u_view_projection", view_projection);
  p.set("u_eye", v.eye);
  p.set("u_fog_colour", v.fog_colour);
  p.set("u_fog_density", v.fog_density);
}

void gl_renderer::state::draw_sky() {
  const view_state& v = list.view;
  mat4 rotation = v.has_camera ? mat4(glm::mat3(v.view)) : mat4(1);
  mat4 projection = v.has_camera ? v.projection
                                 : glm::perspectiveLH_NO(glm::radians(60.0f),
                                                         v.screen.x / v.screen.y, 0.3f, 1000.0f);
  if (!v.has_camera) {
    // Menus look a little up at the sky, the sun off to the right.
    rotation = glm::inverse(glm::mat4_cast(quat_from_euler(vec3(-20, 12, 0))));
  }
  sky.use();
  sky.set("u_inverse_view_rotation", glm::inverse(projection * rotation));
  sky.set("u_fog_colour", v.fog_colour);
  sky.set("u_sky_colour", v.sky_colour);
  sky.set("u_sun_direction", v.sun_direction);
  sky.set("u_sun_colour", v.sun_colour);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.draw_calls;
}

void gl_renderer::state::draw_meshes(const mat4& view_projection) {
  set_scene_uniforms(mesh, view_projection);
  const view_state& v = list.view;
  mesh.set("u_sun_direction", v.sun_direction);
  mesh.set("u_sun_colour", v.sun_colour);
  mesh.set("u_ambient_colour", v.ambient_colour);
  mesh.set("u_texture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white);
  mesh.set("u_glow", 0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);

  // Terrains and runs share the instance stream: terrains last, one instance each.
  std::vector<mesh_instance>& all = list.instances;
  auto terrain_base = static_cast<std::uint32_t>(all.size());
  for (const terrain_item& t : list.terrains) all.push_back(t.instance);
  stream(GL_ARRAY_BUFFER, instance_stream, all);

  auto bind_instances = [&](std::uint32_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instance_stream.current());
    constexpr auto is = static_cast<GLsizei>(sizeof(mesh_instance));
    std::size_t base = first * sizeof(mesh_instance);
    for (GLuint c = 0; c < 4; ++c)
      attribute(4 + c, 4, is, base + offsetof(mesh_instance, model) + c * sizeof(vec4), 1);
    attribute(8, 4, is, base + offsetof(mesh_instance, colour), 1);
    attribute(9, 4, is, base + offsetof(mesh_instance, uv), 1);
  };

  for (std::size_t i = 0; i < list.terrains.size(); ++i) {
    const terrain_item& land = list.terrains[i];
    auto it = terrains.find(land.serial);
    if (it == terrains.end()) {
      mesh_data m = terrain_mesh(*land.land);
      it =
          terrains.emplace(land.serial, gpu_terrain{upload(m), terrain_tiles(*land.land, m)}).first;
    }
    const terrain& grid = *land.land;
    vec2 half = vec2(grid.columns - 1, grid.rows - 1) * grid.cell_size * 0.5f *
                vec2(land.instance.model[0][0], land.instance.model[2][2]);
    mesh.set("u_land_edge", vec4(land.instance.model[3].x, land.instance.model[3].z, half));
    GLuint detail = texture_named(land.texture);
    glBindTexture(GL_TEXTURE_2D, detail ? detail : white);
    glBindVertexArray(it->second.mesh.vao);
    bind_instances(terrain_base + static_cast<std::uint32_t>(i));
    draw_tiles_in_view(it->second.tiles, view_projection * land.instance.model);
  }

  mesh.set("u_land_edge", vec4(0));
  glBindTexture(GL_TEXTURE_2D, white);
  mesh_pipeline current = mesh_pipeline::lit;
  GLuint bound = white;
  for (const mesh_run& run : list.runs) {
    const gpu_mesh* g = mesh_named(run.mesh);
    if (!g) continue;
    if (run.pipeline == mesh_pipeline::blended && current == mesh_pipeline::lit) {
      current = mesh_pipeline::blended;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    if (run.pipeline == mesh_pipeline::glow && current != mesh_pipeline::glow) {
      current = mesh_pipeline::glow;
      mesh.set("u_glow", 1);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
    }
    GLuint t = texture_named(run.texture);
    if (!t) t = white;
    if (t != bound) glBindTexture(GL_TEXTURE_2D, bound = t);
    glBindVertexArray(g->vao);
    bind_instances(run.first);
    glDrawElementsInstanced(GL_TRIANGLES, g->index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(run.count));
    ++stats.draw_calls;
  }
  glDisable(GL_CULL_FACE);
}

// Blocks in view that follow each other in the index list go in one call.
void gl_renderer::state::draw_tiles_in_view(const std::vector<terrain_tile>& tiles,
                                            const mat4& clip_from_land) {
  std::uint32_t first = 0, count = 0;
  auto flush = [&] {
    if (count == 0) return;
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(std::uintptr_t{first} * sizeof(GLuint)),
                            1);
    ++stats.draw_calls;
    count = 0;
  };
  for (const terrain_tile& tile : tiles) {
    if (box_out_of_view(clip_from_land, tile.low, tile.high)) {
      flush();
      continue;
    }
    if (count == 0) first = tile.first_index;
    count += tile.index_count;
  }
  flush();
}

void gl_renderer::state::draw_particles(const mat4& view_projection) {
  if (list.particles.empty()) return;
  set_scene_uniforms(particle, view_projection);
  mat4 pose = glm::inverse(list.view.view);
  particle.set("u_camera_right", vec3(pose[0]));
  particle.set("u_camera_up", vec3(pose[1]));
  stream(GL_ARRAY_BUFFER, particle_stream, list.particles);
  particle.set("u_texture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(particle_vao);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  for (const particle_run& run : list.particle_runs) {
    bool smoke = run.material == particle_material::smoke;
    particle.set("u_smoke", smoke ? 1 : 0);
    GLuint sprite = texture_named(smoke ? smoke_sprite : glow_sprite);
    glBindTexture(GL_TEXTURE_2D, sprite ? sprite : white);
    if (smoke)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, particle_stream.current());
    constexpr auto ps = static_cast<GLsizei>(sizeof(particle_instance));
    std::size_t base = run.first * sizeof(particle_instance);
    attribute(1, 4, ps, base + offsetof(particle_instance, centre), 1);
    attribute(2, 4, ps, base + offsetof(particle_instance, colour), 1);
    attribute(3, 3, ps, base + offsetof(particle_instance, stretch), 1);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(run.count));
    ++stats.draw_calls;
  }
}

void gl_renderer::state::draw_trails(const mat4& view_projection) {
  if (list.trails.empty()) return;
  set_scene_uniforms(trail, view_projection);
  stream(GL_ARRAY_BUFFER, trail_stream, list.trails);
  glBindVertexArray(trail_vao);
  point_trail_vertices();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.trails.size()));
  ++stats.draw_calls;
}

void gl_renderer::state::upload_glyphs() {
  auto [first, last] = atlas.take_dirty_rows();
  if (first == last) return;
  glBindTexture(GL_TEXTURE_2D, glyphs);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (atlas.height() != glyphs_height) {
    glyphs_height = atlas.height();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.pixels().data());
    return;
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas.width(), last - first, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.pixels().data() + first * atlas.width());
}

// Every text of the frame is laid out before the first draw, so the glyphs it adds to the atlas
// are uploaded while nothing queued reads the atlas (writing a texture a queued draw samples
// makes a software driver finish those draws first), and the overlay's stream is one upload.
void gl_renderer::state::lay_out_texts() {
  text_vertices.clear();
  if (list.view.has_camera && !list.texts.empty()) {
    mat4 pose = glm::inverse(list.view.view);
    vec3 right(pose[0]), up(pose[1]);
    for (const text_item& t : list.texts)
      append_text(text_vertices, atlas, t, world_text_pixels, t.size / world_text_pixels, right,
                  up);
  }
  lay_out_overlay();
  lay_out_frame_texts();
}

void gl_renderer::state::draw_world_text(const mat4& view_projection) {
  if (text_vertices.empty()) return;
  overlay.use();
  overlay.set("u_matrix", view_projection);
  overlay.set("u_picture", 0);
  overlay.set("u_glyphs", 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphs);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white);
  stream(GL_ARRAY_BUFFER, text_stream, text_vertices);
  glBindVertexArray(overlay_vao);
  point_overlay_vertices();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(text_vertices.size()));
  ++stats.draw_calls;
}

void gl_renderer::state::lay_out_overlay() {
  overlay_vertices.clear();
  overlay_batches.clear();
  const vec3 right(1, 0, 0), up(0, 1, 0);
  // Glyphs and plain panels draw with any picture bound; a new picture starts a batch.
  GLuint picture = white;
  auto use_picture = [&](GLuint t) {
    auto at = static_cast<GLsizei>(overlay_vertices.size());
    if (overlay_batches.empty() || (t != picture && overlay_batches.back().count > 0))
      overlay_batches.push_back({t, at, 0});
    overlay_batches.back().texture = t;
    picture = t;
  };
  use_picture(white);
  for (const overlay_item& item : list.overlay) {
    if (item.what == overlay_item::kind::picture) {
      vec4 r = item.rect;
      if (r.z <= 0 || r.w <= 0) continue;
      GLuint t = texture_named(item.texture);
      if (t && t != picture) use_picture(t);
      vec4 shape =
          t ? vec4(picture_mode, 0, 0, 0) : vec4(panel_mode, r.z, r.w, panel_corner_pixels);
      append_quad(overlay_vertices, vec3(r.x, r.y, 0), right * r.z, up * r.w,
                  vec2(item.uv.x, item.uv.w), vec2(item.uv.z, item.uv.y), item.colour, shape);
    } else {
      int raster = glyph_atlas::rounded_size(item.text.size);
      float scale = item.text.size / static_cast<float>(raster);
      text_item shadow = item.text;
      shadow.position += vec3(text_shadow_pixels, -text_shadow_pixels, 0);
      shadow.colour = vec4(vec3(text_shadow_colour), text_shadow_colour.a * item.text.colour.a);
      append_text(overlay_vertices, atlas, shadow, raster, scale, right, up);
      append_text(overlay_vertices, atlas, item.text, raster, scale, right, up);
    }
    overlay_batches.back().count =
        static_cast<GLsizei>(overlay_vertices.size()) - overlay_batches.back().first;
  }
}

// Over the whole drawable, the bars included: after the game area's overlay in its stream.
void gl_renderer::state::lay_out_frame_texts() {
  frame_texts_first = static_cast<GLsizei>(overlay_vertices.size());
  for (const text_item& t : list.frame_texts) {
    int raster = glyph_atlas::rounded_size(t.size);
    append_text(overlay_vertices, atlas, t, raster, t.size / static_cast<float>(raster),
                vec3(1, 0, 0), vec3(0, 1, 0));
  }
}

void gl_renderer::state::draw_overlay() {
  if (frame_texts_first == 0) return;
  begin_overlay(glm::ortho(0.0f, list.view.screen.x, 0.0f, list.view.screen.y));
  for (const overlay_batch& b : overlay_batches) {
    if (b.count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++stats.draw_calls;
  }
}

// The overlay program over the overlay stream as last filled, blended, in front of everything.
void gl_renderer::state::begin_overlay(const mat4& matrix) {
  overlay.use();
  overlay.set("u_matrix", matrix);
  overlay.set("u_picture", 0);
  overlay.set("u_glyphs", 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphs);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, overlay_stream.current());
  glBindVertexArray(overlay_vao);
  point_overlay_vertices();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Pictures, meshes and glyphs of everything in a new scene, shown or hidden, are made and
// uploaded in the scene's first frame: a panel that opens later then costs no more than its
// drawing. A software driver also compiles its pixel code per texture state at the first draw
// with it, so every picture is drawn once, out of sight.
void gl_renderer::state::prepare_scene(const world& w, vec2 screen) {
  draw_list_builder::collect_assets(w, screen, assets);
  for (std::string_view m : assets.meshes) mesh_named(m);
  for (std::string_view t : assets.textures) texture_named(t);
  for (const text_item& t : assets.texts) {
    int raster = glyph_atlas::rounded_size(t.size);
    for (char32_t c : decode_utf8(t.text)) atlas.find(c, raster);
  }
  upload_glyphs();
  warm_overlay_pictures();
}

void gl_renderer::state::warm_overlay_pictures() {
  overlay_vertices.assign(3, overlay_vertex{});  // one triangle of no area
  stream(GL_ARRAY_BUFFER, overlay_stream, overlay_vertices);
  begin_overlay(mat4(1));
  for (const auto& [name, t] : textures) {
    if (!t) continue;
    glBindTexture(GL_TEXTURE_2D, t);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
}

void gl_renderer::state::draw(world& w) {
  auto started = clock_type::now();
  ivec2 size = context->drawable_size();
  vec2 drawable(std::max(size.x, 1), std::max(size.y, 1));
  if (w.scene_loads() != prepared_scene) {
    prepared_scene = w.scene_loads();
    vec4 area = game_area_of(drawable);
    prepare_scene(w, vec2(area.z, area.w));
  }
  builder.build(w, motion, drawable, list);
  lay_out_texts();
  stats = {};
  stats.build_seconds = seconds_since(started);

  auto submitting = clock_type::now();
  double submitting_cpu = thread_cpu_seconds();
#ifndef __EMSCRIPTEN__
  // Authored colours are display values: no sRGB conversion on write (WebGL never converts).
  glDisable(GL_FRAMEBUFFER_SRGB);
#endif
  upload_glyphs();
  if (!overlay_vertices.empty()) stream(GL_ARRAY_BUFFER, overlay_stream, overlay_vertices);
  glDepthMask(GL_TRUE);
  const glm::ivec4 area(list.view.area);
  if (area != glm::ivec4(0, 0, size.x, size.y)) {
    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glViewport(area.x, area.y, area.z, area.w);
  glScissor(area.x, area.y, area.z, area.w);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(list.view.fog_colour.r, list.view.fog_colour.g, list.view.fog_colour.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_sky();
  if (list.view.has_camera) {
    mat4 view_projection = list.view.projection * list.view.view;
    draw_meshes(view_projection);
    draw_particles(view_projection);
    draw_trails(view_projection);
    draw_world_text(view_projection);
  }
  draw_overlay();
  glDisable(GL_SCISSOR_TEST);
  draw_frame_texts(size);
  glDepthMask(GL_TRUE);
  stats.submit_seconds = seconds_since(submitting);
  stats.submit_cpu_seconds = thread_cpu_seconds() - submitting_cpu;
}

void gl_renderer::state::draw_frame_texts(ivec2 size) {
  auto count = static_cast<GLsizei>(overlay_vertices.size()) - frame_texts_first;
  if (count == 0) return;
  glViewport(0, 0, size.x, size.y);
  begin_overlay(glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y)));
  glBindTexture(GL_TEXTURE_2D, white);
  glDrawArrays(GL_TRIANGLES, frame_texts_first, count);
  ++stats.draw_calls;
}

bool gl_renderer::state::save_screenshot(const std::filesystem::path& file) {
  ivec2 size = context->drawable_size();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x * size.y * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::string error = write_png_bottom_up(file, size.x, size.y, rgba);
  if (error.empty()) {
    log.info("screenshot: " + file.string());
    return true;
  }
  log.error("screenshot: " + error);
  std::fprintf(stderr, "airfight: screenshot: %s\n", error.c_str());
  return false;
}

gl_renderer::gl_renderer(gl_surface& window, world& w, const renderer_options& options) {
  window.context()->make_current();
  s_ = std::make_unique<state>(window, w, options);
  s_->init();
}

gl_renderer::~gl_renderer() { s_->release(); }

void gl_renderer::fixed_step(world& w, float) { s_->motion.record(w); }

void gl_renderer::after_frame(world& w) {
  if (s_->skip_drawing) return;
  s_->draw(w);
  const renderer_options& o = s_->options;
  if (o.screenshot_at && !s_->screenshot_taken &&
      w.time.precise_real_time() + 1e-6 >= *o.screenshot_at) {
    s_->save_screenshot(o.screenshot_file);
    s_->screenshot_taken = true;
  }
  if (s_->window.take_screenshot_request()) {
    std::filesystem::path file = o.screenshot_dir / timestamp_name();
    if (s_->save_screenshot(file)) s_->window.screenshot_saved(file);
  }
  auto swapping = clock_type::now();
  s_->window.swap();
  s_->stats.swap_seconds = seconds_since(swapping);
}

void gl_renderer::on_object_destroyed(scene_object& o) {
  auto it = s_->terrains.find(o.serial());
  if (it == s_->terrains.end()) return;
  s_->context->make_current();
  free_mesh(it->second.mesh);
  s_->terrains.erase(it);
}

void gl_renderer::skip_drawing(bool skip) { s_->skip_drawing = skip; }

bool gl_renderer::screenshot_taken() const { return s_->screenshot_taken; }
const frame_stats& gl_renderer::last_frame() const { return s_->stats; }

}  // namespace af
