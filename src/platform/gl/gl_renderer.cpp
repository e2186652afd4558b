/*
 * Draws the world one frame at a time: a draw list is built, its texts are laid out, a plan
 * resolves names to GL objects and places the streamed data, and submit uploads that data once and
 * issues the draws. Meshes and textures are made on first use and kept by name, land by object
 * serial. The order is fixed: layout fills the vertices that planning streams, and the draws rely
 * on the buffer the upload left bound and on depth state set by earlier passes. The picture is
 * read back for screenshots before the swap.
 */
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
#include "platform/gl/frame_stream.h"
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

// Plain handles with no destructor: a copy names the same GL objects, so free_mesh must run once
// for them, with the context current.
struct gpu_mesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei index_count = 0;
};

// The handles keep their old values afterwards, so the caller must drop the entry that held them.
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

// Describes one float input of the bound vertex array. The pointer remembers the buffer bound as
// GL_ARRAY_BUFFER at this moment, so that buffer must be bound first. Divisor 0 advances the input
// per vertex, 1 per instance.
void attribute(GLuint index, GLint size, GLsizei stride, std::size_t offset, GLuint divisor = 0) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(index, divisor);
}

// Points an input at the frame's stream, `at` bytes in (the stream's buffer is bound).
void point(GLuint index, GLint size, GLsizei stride, std::size_t at) {
  // The vertex array remembers the buffer bound now, and the stream moves to another buffer with
  // each upload, so the pointers have to be set again before drawing from it.
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(at));
}

// The vertex layouts of the streams a vertex array reads, `at` bytes into the frame's stream.
void point_trail_vertices(std::size_t at) {
  constexpr auto ts = static_cast<GLsizei>(sizeof(trail_vertex));
  point(0, 3, ts, at + offsetof(trail_vertex, position));
  point(1, 4, ts, at + offsetof(trail_vertex, colour));
  point(2, 2, ts, at + offsetof(trail_vertex, uv));
}

void point_overlay_vertices(std::size_t at) {
  constexpr auto os = static_cast<GLsizei>(sizeof(overlay_vertex));
  point(0, 3, os, at + offsetof(overlay_vertex, position));
  point(1, 2, os, at + offsetof(overlay_vertex, uv));
  point(2, 4, os, at + offsetof(overlay_vertex, colour));
  point(3, 4, os, at + offsetof(overlay_vertex, shape));
}

// An input holds at most four floats, so the model matrix takes inputs 4 to 7, one column each:
// column 2 goes to input 6, 32 bytes into the matrix. Inputs 0 to 3 are the mesh's own vertices,
// set in upload().
void point_mesh_instances(std::size_t at) {
  constexpr auto is = static_cast<GLsizei>(sizeof(mesh_instance));
  for (GLuint c = 0; c < 4; ++c)
    point(4 + c, 4, is, at + offsetof(mesh_instance, model) + c * sizeof(vec4));
  point(8, 4, is, at + offsetof(mesh_instance, colour));
  point(9, 4, is, at + offsetof(mesh_instance, uv));
}

// Input 0 is left alone: it is the quad's corner, which init() pointed at a fixed buffer.
void point_particles(std::size_t at) {
  constexpr auto ps = static_cast<GLsizei>(sizeof(particle_instance));
  point(1, 4, ps, at + offsetof(particle_instance, centre));
  point(2, 4, ps, at + offsetof(particle_instance, colour));
  point(3, 3, ps, at + offsetof(particle_instance, stretch));
}

// Switches on the inputs from first to last, both included, in the bound vertex array. Their
// pointers are set at draw time by the point functions, while the divisor set here stays.
void enable_inputs(GLuint first, GLuint last, GLuint divisor) {
  for (GLuint i = first; i <= last; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, divisor);
  }
}

// Leaves the new texture bound, which texture_named() needs to add smaller levels and wrap modes
// to it. GL_RED takes one byte per pixel, other formats four.
GLuint make_texture(int w, int h, GLenum format, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows lie packed without padding. With GL's default alignment of 4, a one-byte-per-pixel row 5
  // wide would be read as 8 bytes and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format,
               GL_UNSIGNED_BYTE, pixels);
  // GL's default minifying filter samples smaller levels; a texture without them would be
  // incomplete and read as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// The bound texture's smaller levels, made on the CPU (mip_chain.h says why), sampled
// between the two nearest.
void upload_smaller_levels(const image_data& image) {
  // The chain leaves out the full-size picture, so its first entry goes to level 1.
  std::vector<image_data> levels = mip_chain(image);
  for (std::size_t i = 0; i < levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width,
                 levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[i].rgba.data());
  // GL otherwise expects levels all the way down to 1 by 1 before it calls the texture complete;
  // this ends the range at the last one uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

std::string timestamp_name() {
  std::time_t now = std::time(nullptr);
  // The name takes 28 characters and a terminator: 9 for the prefix, 8 for the date, a dash, 6 for
  // the time and 4 for the extension.
  char text[64];
  std::strftime(text, sizeof text, "airfight-%Y%m%d-%H%M%S.png", std::localtime(&now));
  return text;
}
}  // namespace

// What the renderer keeps between frames. Constructing it builds the five shader programs, so the
// context must already be current; init() then makes the other GL objects and release() frees
// them.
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
  // Members are destroyed in reverse order, so the shared context, declared before the programs,
  // is still held while their destructors delete GL objects.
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
  // The world's scene_loads() count that was last prepared; draw() prepares the scene again when
  // the two differ.
  std::uint64_t prepared_scene = 0;
  scene_assets assets;

  std::map<std::string, gpu_mesh, std::less<>> gpu_meshes;  // vao 0: the mesh does not exist
  // The tiles are index ranges of the mesh with their bounds, kept beside it so that plan_land()
  // can leave out those out of view.
  struct gpu_terrain {
    gpu_mesh mesh;
    std::vector<terrain_tile> tiles;
  };
  std::unordered_map<std::uint64_t, gpu_terrain> terrains;  // by object serial
  GLuint empty_vao = 0, particle_vao = 0, corner_buffer = 0, trail_vao = 0;
  // World text and the overlay share the vertex array.
  GLuint overlay_vao = 0;
  frame_stream stream;
  // The white pixel stands in wherever a texture is 0, and is bound for draws that need no
  // picture.
  GLuint white = 0, glyphs = 0;
  std::map<std::string, GLuint, std::less<>> textures;                 // 0: no such picture
  std::map<std::string, std::uint64_t, std::less<>> runtime_versions;  // of those uploaded
  // A stretch of overlay_vertices drawn with one texture; first and count are in vertices, not
  // bytes. Batches are drawn in the order they were made, so later items cover earlier ones.
  struct overlay_batch {
    GLuint texture;
    GLsizei first, count;
  };
  std::vector<overlay_batch> overlay_batches;
  // The height the glyph texture was last made with; a different atlas height tells
  // upload_glyphs() to make it anew.
  int glyphs_height = 0;
  // The frame's laid-out text: in the scene, and the overlay's pictures and text, then from
  // frame_texts_first the texts over the whole drawable.
  std::vector<overlay_vertex> text_vertices, overlay_vertices;
  GLsizei frame_texts_first = 0;

  // The frame as the driver gets it, worked out before its first GL call: names resolved,
  // uniforms computed, the land's blocks in view found, and where each draw's data lies in the
  // frame's stream.
  struct mesh_call {
    GLuint vao, texture;
    GLsizei index_count, instances;
    std::size_t instances_at;
    mesh_pipeline pipeline;
  };
  // Counted in indices; draw_land() turns first into bytes.
  struct index_range {
    std::uint32_t first, count;
  };
  struct land_call {
    GLuint vao, texture;
    // The land's centre x and z in the world, then its half extents along both. Other meshes are
    // drawn with zeros here.
    vec4 edge;
    std::size_t instance_at;
    std::size_t first_range, range_count;  // into land_ranges
  };
  struct particle_call {
    GLuint sprite;
    bool smoke;
    std::size_t at;
    GLsizei count;
  };
  // Rebuilt by plan_frame() and read by submit(). Offsets are in bytes from the start of the
  // frame's stream. trails_at and text_at are set with a camera present, which is also the
  // condition for reading them.
  struct frame_plan {
    mat4 sky_from_clip{1}, view_projection{1}, overlay_matrix{1}, frame_text_matrix{1};
    vec3 camera_right{0}, camera_up{0};
    std::vector<land_call> lands;
    std::vector<index_range> land_ranges;
    std::vector<mesh_call> meshes;
    std::vector<particle_call> particles;
    std::size_t trails_at = 0, text_at = 0, overlay_at = 0;
  } plan;

  void init();
  void release();
  gpu_mesh upload(const mesh_data& m);
  const gpu_mesh* mesh_named(std::string_view name);
  // The generated picture by that name, or 0 (logged once).
  GLuint texture_named(std::string_view name);
  void draw(world& w);
  void plan_frame(ivec2 size);
  void plan_sky();
  void plan_meshes();
  void plan_land(const terrain_item& land, std::size_t instance_at);
  void plan_particles();
  void submit(ivec2 size);
  void set_scene_uniforms(gl_program& p);
  void draw_sky();
  void draw_meshes();
  void draw_land(const land_call& land);
  void draw_particles();
  void draw_trails();
  void lay_out_texts();
  void lay_out_overlay();
  void lay_out_frame_texts();
  void draw_world_text();
  void draw_overlay();
  void draw_frame_texts(ivec2 size);
  void begin_overlay(const mat4& matrix, std::size_t at);
  void upload_glyphs();
  void prepare_scene(const world& w, vec2 screen);
  void warm_overlay_pictures();
  bool save_screenshot(const std::filesystem::path& file);
};

// Sets up the parts of the vertex arrays that stay the same from frame to frame. Needs the context
// current.
void gl_renderer::state::init() {
  // The core profile refuses to draw with no vertex array bound, so the sky, which has no inputs,
  // binds this empty one.
  glGenVertexArrays(1, &empty_vao);
  stream.make_buffers();

  // The corners are in triangle strip order, bottom left, bottom right, top left, top right, so
  // four vertices make both halves of the square.
  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &particle_vao);
  glBindVertexArray(particle_vao);
  glGenBuffers(1, &corner_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, corner_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  attribute(0, 2, 2 * sizeof(float), 0);
  // The corner advances per vertex and the particle's own data per instance, so one particle's
  // data serves all four corners.
  enable_inputs(1, 3, 1);

  glGenVertexArrays(1, &trail_vao);
  glBindVertexArray(trail_vao);
  enable_inputs(0, 2, 0);

  glGenVertexArrays(1, &overlay_vao);
  glBindVertexArray(overlay_vao);
  enable_inputs(0, 3, 0);
  glBindVertexArray(0);

  const std::uint8_t white_pixel[] = {255, 255, 255, 255};
  white = make_texture(1, 1, GL_RGBA, white_pixel);
  glyphs = make_texture(atlas.width(), atlas.height(), GL_RED, atlas.pixels().data());
  glyphs_height = atlas.height();
  // The whole atlas has just been uploaded, so the rows marked so far are taken here and not sent
  // a second time.
  atlas.take_dirty_rows();
}

// Frees what has no destructor of its own. The programs follow when the state is destroyed, and
// they too need the context made current here.
void gl_renderer::state::release() {
  context->make_current();
  for (auto& [name, m] : gpu_meshes)
    if (m.vao) free_mesh(m);
  // No test for 0 is needed here: plan_land() stores a terrain with its mesh already uploaded.
  for (auto& [serial, t] : terrains) free_mesh(t.mesh);
  GLuint vaos[] = {empty_vao, particle_vao, trail_vao, overlay_vao};
  glDeleteVertexArrays(4, vaos);
  glDeleteBuffers(1, &corner_buffer);
  stream.free_buffers();
  GLuint own[] = {white, glyphs};
  glDeleteTextures(2, own);
  for (auto& [name, t] : textures)
    if (t) glDeleteTextures(1, &t);
}

// Puts a mesh into fixed buffers and records its layout in a vertex array, so a draw has to point
// just the instance inputs.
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
  enable_inputs(4, 9, 1);  // the instances, pointed at the frame's stream when drawn
  glGenBuffers(1, &g.indices);
  // This binding is part of the vertex array, so it has to be made while the array is bound; a
  // draw then finds its indices by binding the array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(m.indices.size());
  // Unbound so that a later index buffer binding cannot change this mesh.
  glBindVertexArray(0);
  return g;
}

// Uploads the mesh the first time it is asked for. A name the library does not have is stored with
// vao 0, so it is looked up there once and gives null from then on.
const gpu_mesh* gl_renderer::state::mesh_named(std::string_view name) {
  auto it = gpu_meshes.find(name);
  if (it == gpu_meshes.end()) {
    const mesh_data* data = meshes.find(name);
    it = gpu_meshes.emplace(std::string(name), data ? upload(*data) : gpu_mesh{}).first;
  }
  return it->second.vao ? &it->second : nullptr;
}

GLuint gl_renderer::state::texture_named(std::string_view name) {
  // An empty name means no picture was wanted, so it is neither logged nor stored.
  if (name.empty()) return 0;
  // A picture put while the game runs replaces what was uploaded under its name.
  const runtime_texture* fresh = runtime_textures::find(name);
  auto it = textures.find(name);
  if (it != textures.end()) {
    // The uploaded picture stays unless a runtime picture with another version exists: version 3
    // uploaded and version 4 found means a new upload. A name that came from the generator has no
    // version yet and reads as 0.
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
    // The 0 is stored below like a real texture, so the warning comes once; callers fall back to
    // white or a plain panel.
    log.warning("texture \"" + std::string(name) + "\": no such picture; drawn plain");
  }
  textures.emplace(std::string(name), t);
  return t;
}

// Everything the frame's GL calls need, before the first of them: a software driver then works
// through them in one pass, and our own work never sits between its calls.
void gl_renderer::state::plan_frame(ivec2 size) {
  // Clearing the stream and the plan's lists keeps their memory, so a frame no larger than earlier
  // ones allocates nothing for them.
  stream.clear();
  plan.lands.clear();
  plan.land_ranges.clear();
  plan.meshes.clear();
  plan.particles.clear();
  plan_sky();
  if (list.view.has_camera) {
    plan.view_projection = list.view.projection * list.view.view;
    // The inverse of the view is the camera's pose in the world; its first two columns are the
    // camera's right and up, along which the particle quads are spread.
    mat4 pose = glm::inverse(list.view.view);
    plan.camera_right = vec3(pose[0]);
    plan.camera_up = vec3(pose[1]);
    plan_meshes();
    plan_particles();
    plan.trails_at = stream.append(list.trails);
    plan.text_at = stream.append(text_vertices);
  }
  // The frame texts already lie behind the overlay in the same vector, so this one offset serves
  // both.
  plan.overlay_at = stream.append(overlay_vertices);
  // The origin is the lower left corner and y points up: on a screen 1280 wide, x = 640 falls in
  // the middle, at 0 in clip space.
  plan.overlay_matrix = glm::ortho(0.0f, list.view.screen.x, 0.0f, list.view.screen.y);
  // The frame texts are placed in pixels of the whole drawable, not in the game area's units.
  plan.frame_text_matrix =
      glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y));
}

void gl_renderer::state::plan_sky() {
  const view_state& v = list.view;
  // Cutting the view down to 3 by 3 drops the camera's position, so the sky turns with the camera
  // but does not shift as it moves.
  mat4 rotation = v.has_camera ? mat4(glm::mat3(v.view)) : mat4(1);
  mat4 projection = v.has_camera ? v.projection
                                 : glm::perspectiveLH_NO(glm::radians(60.0f),
                                                         v.screen.x / v.screen.y, 0.3f, 1000.0f);
  if (!v.has_camera) {
    // Menus look a little up at the sky, the sun off to the right.
    rotation = glm::inverse(glm::mat4_cast(quat_from_euler(vec3(-20, 12, 0))));
  }
  // Undoes projection and rotation, so a point on the screen leads back to a direction in the
  // world.
  plan.sky_from_clip = glm::inverse(projection * rotation);
}

void gl_renderer::state::plan_meshes() {
  // Terrains and runs share the instances: terrains last, one instance each.
  std::vector<mesh_instance>& all = list.instances;
  // With 5 instances from the runs and 2 terrains, terrain_base is 5 and the terrains take places
  // 5 and 6. Added at the end, they leave each run's first index valid.
  const std::size_t terrain_base = all.size();
  for (const terrain_item& t : list.terrains) all.push_back(t.instance);
  const std::size_t instances_at = stream.append(all);
  for (std::size_t i = 0; i < list.terrains.size(); ++i)
    plan_land(list.terrains[i], instances_at + (terrain_base + i) * sizeof(mesh_instance));
  for (const mesh_run& run : list.runs) {
    const gpu_mesh* g = mesh_named(run.mesh);
    // A run without a mesh is left out, but its instances stay in the block, so the offsets of the
    // other runs still hold.
    if (!g) continue;
    GLuint t = texture_named(run.texture);
    // run.first counts instances, so it is scaled to bytes and added to where the block starts.
    plan.meshes.push_back({g->vao, t ? t : white, g->index_count, static_cast<GLsizei>(run.count),
                           instances_at + run.first * sizeof(mesh_instance), run.pipeline});
  }
}

// Blocks in view that follow each other in the index list go in one call.
void gl_renderer::state::plan_land(const terrain_item& land, std::size_t instance_at) {
  // A land's mesh is built once per object serial and kept until on_object_destroyed() frees it;
  // changes to the grid after that do not reach the mesh.
  auto it = terrains.find(land.serial);
  if (it == terrains.end()) {
    mesh_data m = terrain_mesh(*land.land);
    it = terrains.emplace(land.serial, gpu_terrain{upload(m), terrain_tiles(*land.land, m)}).first;
  }
  const terrain& grid = *land.land;
  // There is one cell fewer than columns: 101 columns of cells 10 wide span 1000, so half is 500
  // before scaling. The scale is read from the matrix diagonal, which holds it while the land is
  // not rotated.
  vec2 half = vec2(grid.columns - 1, grid.rows - 1) * grid.cell_size * 0.5f *
              vec2(land.instance.model[0][0], land.instance.model[2][2]);
  GLuint detail = texture_named(land.texture);
  land_call call{it->second.mesh.vao, detail ? detail : white,
                 vec4(land.instance.model[3].x, land.instance.model[3].z, half), instance_at,
                 plan.land_ranges.size(), 0};
  // Tile bounds are in the land's own space, so the model matrix goes into the test and the boxes
  // need no transforming beforehand.
  const mat4 clip_from_land = plan.view_projection * land.instance.model;
  index_range run{0, 0};
  // Closes the current run. An empty one is not stored, so several hidden tiles in a row add
  // nothing.
  auto flush = [&] {
    if (run.count == 0) return;
    plan.land_ranges.push_back(run);
    run.count = 0;
  };
  // With tiles of 600 indices each and the third out of view, the first two become the range 0 to
  // 1200 and the fourth starts a new one at 1800. Only the count grows within a run, so the tiles
  // must follow each other in the index list without gaps.
  for (const terrain_tile& tile : it->second.tiles) {
    if (box_out_of_view(clip_from_land, tile.low, tile.high)) {
      flush();
      continue;
    }
    if (run.count == 0) run.first = tile.first_index;
    run.count += tile.index_count;
  }
  // The last visible tiles have no hidden one after them to close their run.
  flush();
  // first_range was the list's size before this land, so the difference is the number of ranges it
  // added; it is 0 when the whole land is out of view.
  call.range_count = plan.land_ranges.size() - call.first_range;
  plan.lands.push_back(call);
}

// One stream block holds all the particles, and each run becomes a draw over its part of it, in
// the list's order.
void gl_renderer::state::plan_particles() {
  if (list.particles.empty()) return;
  const std::size_t at = stream.append(list.particles);
  for (const particle_run& run : list.particle_runs) {
    bool smoke = run.material == particle_material::smoke;
    GLuint sprite = texture_named(smoke ? smoke_sprite : glow_sprite);
    plan.particles.push_back({sprite ? sprite : white, smoke,
                              at + run.first * sizeof(particle_instance),
                              static_cast<GLsizei>(run.count)});
  }
}

void gl_renderer::state::set_scene_uniforms(gl_program& p) {
  const view_state& v = list.view;
  // Uniforms are written to the program in use, so this comes before the sets here and those the
  // caller adds.
  p.use();
  p.set("u_view_projection", plan.view_projection);
  p.set("u_eye", v.eye);
  p.set("u_fog_colour", v.fog_colour);
  p.set("u_fog_density", v.fog_density);
}

// Draws one triangle with no vertex inputs. Depth is neither tested nor written, so whatever
// follows draws over the sky.
void gl_renderer::state::draw_sky() {
  const view_state& v = list.view;
  sky.use();
  sky.set("u_inverse_view_rotation", plan.sky_from_clip);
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

// Draws the land and then the runs, changing GL state as the pipeline changes. It also turns depth
// testing on for the particles, trails and world text that follow.
void gl_renderer::state::draw_meshes() {
  set_scene_uniforms(mesh);
  const view_state& v = list.view;
  mesh.set("u_sun_direction", v.sun_direction);
  mesh.set("u_sun_colour", v.sun_colour);
  mesh.set("u_ambient_colour", v.ambient_colour);
  mesh.set("u_texture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white);
  // A uniform keeps its value between frames, and a glow run in the last one may have left 1 here.
  mesh.set("u_glow", 0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);

  for (const land_call& land : plan.lands) draw_land(land);

  // draw_land() left the edge of the last land behind, which must not apply to ordinary meshes.
  mesh.set("u_land_edge", vec4(0));
  glBindTexture(GL_TEXTURE_2D, white);
  // The state moves one way, from lit through blended to glow, and is not set back inside the
  // loop. The runs must come in that order: a lit run after a blended one would be drawn without
  // depth writes.
  mesh_pipeline current = mesh_pipeline::lit;
  GLuint bound = white;
  for (const mesh_call& call : plan.meshes) {
    if (call.pipeline == mesh_pipeline::blended && current == mesh_pipeline::lit) {
      current = mesh_pipeline::blended;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // See-through surfaces are tested against depth but do not write it, so they cannot hide
      // what is drawn behind them later.
      glDepthMask(GL_FALSE);
    }
    // Glow may follow lit directly, so it sets the whole state itself and does not count on the
    // blended step.
    if (call.pipeline == mesh_pipeline::glow && current != mesh_pipeline::glow) {
      current = mesh_pipeline::glow;
      mesh.set("u_glow", 1);
      glEnable(GL_BLEND);
      // Glow adds its colour to what is there, so overlapping glows brighten each other in
      // whatever order they are drawn.
      glBlendFunc(GL_ONE, GL_ONE);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
    }
    // bound follows what is on the texture unit, so neighbouring runs with the same picture do not
    // bind it again.
    if (call.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = call.texture);
    glBindVertexArray(call.vao);
    point_mesh_instances(call.instances_at);
    glDrawElementsInstanced(GL_TRIANGLES, call.index_count, GL_UNSIGNED_INT, nullptr,
                            call.instances);
    ++stats.draw_calls;
  }
  // The passes after this one draw flat quads and triangles that should show from either side.
  glDisable(GL_CULL_FACE);
}

void gl_renderer::state::draw_land(const land_call& land) {
  mesh.set("u_land_edge", land.edge);
  glBindTexture(GL_TEXTURE_2D, land.texture);
  glBindVertexArray(land.vao);
  point_mesh_instances(land.instance_at);
  for (std::size_t r = land.first_range; r < land.first_range + land.range_count; ++r) {
    const index_range& run = plan.land_ranges[r];
    // The offset is in bytes: a run starting at index 600 begins 2400 bytes into the index buffer.
    // The land is one instance.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(std::uintptr_t{run.first} * sizeof(GLuint)),
                            1);
    ++stats.draw_calls;
  }
}

// Depth testing is still on from draw_meshes(), so meshes in front cover the particles, while
// depth writes go off to keep particles from cutting into each other.
void gl_renderer::state::draw_particles() {
  if (plan.particles.empty()) return;
  set_scene_uniforms(particle);
  particle.set("u_camera_right", plan.camera_right);
  particle.set("u_camera_up", plan.camera_up);
  particle.set("u_texture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(particle_vao);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  for (const particle_call& call : plan.particles) {
    particle.set("u_smoke", call.smoke ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, call.sprite);
    // Smoke mixes with the background by its alpha. The other sprites add their full colour and
    // use alpha to dim what is behind: at alpha 0 they purely add light, at 1 they replace it.
    if (call.smoke)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    point_particles(call.at);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, call.count);
    ++stats.draw_calls;
  }
}

// The trails are plain triangles already in world space, drawn in one call after the particles and
// tested against the depth the meshes left.
void gl_renderer::state::draw_trails() {
  if (list.trails.empty()) return;
  set_scene_uniforms(trail);
  glBindVertexArray(trail_vao);
  point_trail_vertices(plan.trails_at);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.trails.size()));
  ++stats.draw_calls;
}

void gl_renderer::state::upload_glyphs() {
  auto [first, last] = atlas.take_dirty_rows();
  // The range runs from first up to but not including last, so equal ends mean that no row
  // changed.
  if (first == last) return;
  glBindTexture(GL_TEXTURE_2D, glyphs);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A partial upload cannot change a texture's size, so an atlas of another height is sent whole
  // into new storage under the same texture name.
  if (atlas.height() != glyphs_height) {
    glyphs_height = atlas.height();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.pixels().data());
    return;
  }
  // For an atlas 512 wide with first 10 and last 14, four rows go up, read from byte 5120 on, as a
  // pixel is one byte.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas.width(), last - first, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.pixels().data() + first * atlas.width());
}

// Every text of the frame is laid out before the first draw, so the glyphs it adds to the atlas
// are uploaded while nothing queued reads the atlas (writing a texture a queued draw samples
// makes a software driver finish those draws first).
void gl_renderer::state::lay_out_texts() {
  text_vertices.clear();
  if (list.view.has_camera && !list.texts.empty()) {
    // The camera's own right and up are used as the text's axes, so world text faces the viewer.
    mat4 pose = glm::inverse(list.view.view);
    vec3 right(pose[0]), up(pose[1]);
    // Glyphs are 48 pixels tall in the atlas, so a text of world height 2.4 gets a scale of 0.05
    // units per pixel.
    for (const text_item& t : list.texts)
      append_text(text_vertices, atlas, t, world_text_pixels, t.size / world_text_pixels, right,
                  up);
  }
  // The overlay clears the shared vector and the frame texts go on after it, so the two cannot
  // change places.
  lay_out_overlay();
  lay_out_frame_texts();
}

// Uses the overlay program with the scene's matrix. Unlike begin_overlay() it leaves depth testing
// on, so meshes in front hide the text.
void gl_renderer::state::draw_world_text() {
  if (text_vertices.empty()) return;
  overlay.use();
  overlay.set("u_matrix", plan.view_projection);
  overlay.set("u_picture", 0);
  overlay.set("u_glyphs", 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphs);
  // Unit 0 is made active again because the other passes bind their pictures to whichever unit is
  // active.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, white);
  glBindVertexArray(overlay_vao);
  point_overlay_vertices(plan.text_at);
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
  // Opens a batch when the picture changes and the current batch already has vertices; an empty
  // batch just takes the new texture. An overlay that begins with a picture thus gets one batch,
  // not an empty white one before it.
  auto use_picture = [&](GLuint t) {
    auto at = static_cast<GLsizei>(overlay_vertices.size());
    if (overlay_batches.empty() || (t != picture && overlay_batches.back().count > 0))
      overlay_batches.push_back({t, at, 0});
    overlay_batches.back().texture = t;
    picture = t;
  };
  // Makes sure there is a batch for items that do not call use_picture(), such as a text at the
  // start of the list.
  use_picture(white);
  for (const overlay_item& item : list.overlay) {
    if (item.what == overlay_item::kind::picture) {
      vec4 r = item.rect;
      if (r.z <= 0 || r.w <= 0) continue;
      GLuint t = texture_named(item.texture);
      // An item without a texture becomes a plain panel and stays in the current batch, since
      // panels draw with any picture bound.
      if (t && t != picture) use_picture(t);
      // The shape tells the shader how to fill the quad; a panel also passes its size and corner
      // radius.
      vec4 shape =
          t ? vec4(picture_mode, 0, 0, 0) : vec4(panel_mode, r.z, r.w, panel_corner_pixels);
      append_quad(overlay_vertices, vec3(r.x, r.y, 0), right * r.z, up * r.w,
                  vec2(item.uv.x, item.uv.w), vec2(item.uv.z, item.uv.y), item.colour, shape);
    } else {
      // The atlas is asked for a rounded size, and the scale makes up the difference: a text of
      // 20.5 rasterised at 21 would be scaled by about 0.976.
      int raster = glyph_atlas::rounded_size(item.text.size);
      float scale = item.text.size / static_cast<float>(raster);
      text_item shadow = item.text;
      // y points up here, so moving the shadow down takes a negative offset.
      shadow.position += vec3(text_shadow_pixels, -text_shadow_pixels, 0);
      // The shadow fades with its text: at a text alpha of 0.5 its own alpha is 0.275.
      shadow.colour = vec4(vec3(text_shadow_colour), text_shadow_colour.a * item.text.colour.a);
      // The shadow goes in first, so the text is drawn on top of it.
      append_text(overlay_vertices, atlas, shadow, raster, scale, right, up);
      append_text(overlay_vertices, atlas, item.text, raster, scale, right, up);
    }
    // Counted anew after each item, so texts and panels that joined a picture's batch are
    // included.
    overlay_batches.back().count =
        static_cast<GLsizei>(overlay_vertices.size()) - overlay_batches.back().first;
  }
}

// Over the whole drawable, the bars included: after the game area's overlay in its stream.
void gl_renderer::state::lay_out_frame_texts() {
  // Vertices from here on belong to no batch; draw_overlay() stops before them and
  // draw_frame_texts() starts with them.
  frame_texts_first = static_cast<GLsizei>(overlay_vertices.size());
  for (const text_item& t : list.frame_texts) {
    int raster = glyph_atlas::rounded_size(t.size);
    append_text(overlay_vertices, atlas, t, raster, t.size / static_cast<float>(raster),
                vec3(1, 0, 0), vec3(0, 1, 0));
  }
}

void gl_renderer::state::draw_overlay() {
  // The frame texts start at 0 exactly when the overlay has no vertices of its own.
  if (frame_texts_first == 0) return;
  begin_overlay(plan.overlay_matrix, plan.overlay_at);
  for (const overlay_batch& b : overlay_batches) {
    if (b.count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++stats.draw_calls;
  }
}

// The overlay program over overlay vertices `at` bytes into the stream, blended, in front of
// everything.
void gl_renderer::state::begin_overlay(const mat4& matrix, std::size_t at) {
  overlay.use();
  overlay.set("u_matrix", matrix);
  overlay.set("u_picture", 0);
  overlay.set("u_glyphs", 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphs);
  // Unit 0 is left active, as the callers bind their pictures after this call.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(overlay_vao);
  point_overlay_vertices(at);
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
    // This must be the same rounding the overlay's layout uses, or the glyphs prepared here would
    // not be the ones it looks up.
    int raster = glyph_atlas::rounded_size(t.size);
    for (char32_t c : decode_utf8(t.text)) atlas.find(c, raster);
  }
  // The glyphs go up before the warming draws, which have the atlas texture bound.
  upload_glyphs();
  warm_overlay_pictures();
}

// A software driver compiles once more after the overlay has drawn from the stream's
// buffers in turn a few times (about 30 ms without its shader cache, in the fourth frame that
// shows a menu): going round every buffer twice here takes that into the scene's first frame.
void gl_renderer::state::warm_overlay_pictures() {
  // With 3 buffers this makes 6 rounds, since each upload moves on to the next buffer.
  constexpr int rounds = 2 * frame_stream::buffer_count;
  for (int round = 0; round < rounds; ++round) {
    stream.clear();
    stream.append(std::vector<overlay_vertex>(3));  // one triangle of no area
    stream.upload();
    // The stream was just cleared, so its one block starts at byte 0. The matrix does not matter,
    // as the triangle has no area.
    begin_overlay(mat4(1), 0);
    for (const auto& [name, t] : textures) {
      if (!t) continue;
      glBindTexture(GL_TEXTURE_2D, t);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
  }
}

// Does the frame in two timed parts: everything that can be worked out first, then the GL calls
// for it. Preparing a new scene counts towards the first part.
void gl_renderer::state::draw(world& w) {
  auto started = clock_type::now();
  ivec2 size = context->drawable_size();
  // A drawable of size 0 is treated as one pixel, so the layout is not handed a zero width or
  // height.
  vec2 drawable(std::max(size.x, 1), std::max(size.y, 1));
  if (w.scene_loads() != prepared_scene) {
    prepared_scene = w.scene_loads();
    vec4 area = game_area_of(drawable);
    prepare_scene(w, vec2(area.z, area.w));
  }
  builder.build(w, motion, drawable, list);
  // The texts come before the plan because plan_frame() copies their vertices into the stream.
  lay_out_texts();
  plan_frame(size);
  // Reset after preparation and before submitting, so the draw calls counted are those of this
  // frame alone.
  stats = {};
  stats.build_seconds = seconds_since(started);

  auto submitting = clock_type::now();
  // The thread's processor time is taken beside the wall clock; the gap between the two is time
  // the thread did not run, such as waiting for the driver.
  double submitting_cpu = thread_cpu_seconds();
  submit(size);
  stats.submit_seconds = seconds_since(submitting);
  stats.submit_cpu_seconds = thread_cpu_seconds() - submitting_cpu;
}

void gl_renderer::state::submit(ivec2 size) {
#ifndef __EMSCRIPTEN__
  // Authored colours are display values: no sRGB conversion on write (WebGL never converts).
  glDisable(GL_FRAMEBUFFER_SRGB);
#endif
  upload_glyphs();
  // Leaves the frame's buffer bound for the point functions. Nothing from here to the end of the
  // frame's draws may bind another GL_ARRAY_BUFFER, or they would point at the wrong data.
  stream.upload();
  // A depth clear obeys the depth mask, so writing must be on before the clear below.
  glDepthMask(GL_TRUE);
  const glm::ivec4 area(list.view.area);
  // A game area smaller than the drawable leaves bars, which are cleared to black first: an area
  // of 1280 by 720 in a drawable of 1280 by 800 leaves 80 rows. The scissor is still off here, so
  // this clear reaches them.
  if (area != glm::ivec4(0, 0, size.x, size.y)) {
    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glViewport(area.x, area.y, area.z, area.w);
  glScissor(area.x, area.y, area.z, area.w);
  // A clear ignores the viewport but obeys the scissor, which keeps the fog colour off the bars.
  glEnable(GL_SCISSOR_TEST);
  glClearColor(list.view.fog_colour.r, list.view.fog_colour.g, list.view.fog_colour.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_sky();
  if (list.view.has_camera) {
    draw_meshes();
    draw_particles();
    draw_trails();
    draw_world_text();
  }
  draw_overlay();
  // The frame texts may lie on the bars, so the limit to the game area ends before them.
  glDisable(GL_SCISSOR_TEST);
  draw_frame_texts(size);
  glDepthMask(GL_TRUE);
}

void gl_renderer::state::draw_frame_texts(ivec2 size) {
  // What follows the overlay's own vertices in the shared vector; 0 when the frame has no such
  // texts.
  auto count = static_cast<GLsizei>(overlay_vertices.size()) - frame_texts_first;
  if (count == 0) return;
  glViewport(0, 0, size.x, size.y);
  // The offset is that of the overlay block; the first vertex given to the draw skips the
  // overlay's part.
  begin_overlay(plan.frame_text_matrix, plan.overlay_at);
  glBindTexture(GL_TEXTURE_2D, white);
  glDrawArrays(GL_TRIANGLES, frame_texts_first, count);
  ++stats.draw_calls;
}

// Reads the frame just drawn and writes it as a PNG. A failure is logged and returned as false, so
// the game goes on.
bool gl_renderer::state::save_screenshot(const std::filesystem::path& file) {
  ivec2 size = context->drawable_size();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x * size.y * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The picture is read from the back buffer, whose contents are undefined after a swap, so this
  // has to run before it.
  glReadBuffer(GL_BACK);
  // GL gives the lowest row first, which is the order the bottom-up writer takes.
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
  // Constructing the state compiles shaders, so the context has to be current before it.
  window.context()->make_current();
  s_ = std::make_unique<state>(window, w, options);
  s_->init();
}

// Releases the GL objects while the state still holds the context; the state itself is destroyed
// after this.
gl_renderer::~gl_renderer() { s_->release(); }

// Runs while drawing is skipped too, so the recorded motion is up to date when drawing starts
// again.
void gl_renderer::fixed_step(world& w, float) { s_->motion.record(w); }

void gl_renderer::after_frame(world& w) {
  // Skipping leaves out the swap and the screenshots as well, and the last frame's numbers stay as
  // they were.
  if (s_->skip_drawing) return;
  s_->draw(w);
  const renderer_options& o = s_->options;
  // The small margin lets a clock at 1.9999995 count as 2. The picture is marked taken even if
  // writing it failed, so it is not tried again each frame.
  if (o.screenshot_at && !s_->screenshot_taken &&
      w.time.precise_real_time() + 1e-6 >= *o.screenshot_at) {
    s_->save_screenshot(o.screenshot_file);
    s_->screenshot_taken = true;
  }
  // Asked after drawing and before the swap, while the finished frame is still in the back buffer.
  // The window is told once the file has been written.
  if (s_->window.take_screenshot_request()) {
    std::filesystem::path file = o.screenshot_dir / timestamp_name();
    if (s_->save_screenshot(file)) s_->window.screenshot_saved(file);
  }
  auto swapping = clock_type::now();
  s_->window.swap();
  s_->stats.swap_seconds = seconds_since(swapping);
}

// Frees the land mesh kept for the object. Objects without one are passed over before any GL call.
void gl_renderer::on_object_destroyed(scene_object& o) {
  auto it = s_->terrains.find(o.serial());
  if (it == s_->terrains.end()) return;
  // Objects may be destroyed outside the frame's drawing, so the context is made current before
  // the buffers go.
  s_->context->make_current();
  free_mesh(it->second.mesh);
  s_->terrains.erase(it);
}

void gl_renderer::skip_drawing(bool skip) { s_->skip_drawing = skip; }

bool gl_renderer::screenshot_taken() const { return s_->screenshot_taken; }
const frame_stats& gl_renderer::last_frame() const { return s_->stats; }

}  // namespace af
