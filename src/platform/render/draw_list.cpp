/*
 * Turns the state of a world into the flat arrays of one frame. The view is settled first, because
 * the walk over the object tree reads the eye, the screen size and whether there is a camera. The
 * walk writes terrains, trails, texts and overlay items straight to the output, but parks meshes
 * and particles in scratch vectors, which are sorted and cut into runs once the whole tree has
 * been seen. The scratch vectors are emptied on each build, while the ids given to names last as
 * long as the builder. A separate walk gathers what a scene could show, hidden objects included.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/interpolation.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/trail_renderer.h"
#include "platform/ui/overlay_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"

namespace af {

namespace {
constexpr const char* terrain_mesh_name = "terrain";
constexpr std::string_view glow_mesh_names[] = {"flame", "muzzle_flash"};
constexpr const char* blended_mesh_name = "cloud";
// Plain and square-cornered, so a dimmed screen is dimmed to its corners.
constexpr const char* dim_texture = "white";
// Particles faster than this draw as streaks as long as this many seconds of their flight.
constexpr float streak_speed = 60.0f;
constexpr float streak_seconds = 0.025f;
// Brighter than this (any channel), a particle is light and adds; darker ones are smoke.
constexpr float glow_brightness = 0.5f;
// A mesh sort key holds the pipeline from bit 56, the texture id in bits 28 to 55 and the mesh id
// below that, so sorting groups by pipeline, then texture, then mesh. Blended (1) with texture 3
// and mesh 5 gives 1<<56 | 3<<28 | 5. Ids must stay below 2^28 or they spill into the next field.
constexpr int pipeline_shift = 56;
constexpr int texture_shift = 28;

// Matches the exact type only, by the address of its type record; a class derived from T does not
// match. The static_casts below rely on this test.
template <class T>
bool is(const component& c) {
  return &c.type() == &component_type_of<T>();
}

// Scale applies first, then rotation, then the move, so the interpolation offset is in world space
// and is neither turned nor scaled.
mat4 model_matrix(const scene_object& o, vec3 offset) {
  return glm::translate(mat4(1), o.position() + offset) * glm::mat4_cast(o.rotation()) *
         glm::scale(mat4(1), o.lossy_scale());
}

// Depth first, an object before its children. An inactive object hides the settings of its whole
// subtree, but a disabled component still lets the search go on below it.
const render_settings* find_settings(const scene_object& o) {
  if (!o.active_self() || o.destroyed()) return nullptr;
  if (auto* s = o.get_component<render_settings>(); s && s->enabled()) return s;
  for (const scene_object* c : o.children())
    if (const render_settings* s = find_settings(*c)) return s;
  return nullptr;
}

// All values come from one component, the first found, or from the defaults; settings of several
// objects are not merged.
void set_environment(const world& w, view_state& v) {
  static const render_settings defaults;
  const render_settings* s = nullptr;
  for (const scene_object* r : w.roots())
    if ((s = find_settings(*r))) break;
  if (!s) s = &defaults;
  v.fog_colour = s->fog_colour;
  v.fog_density = s->fog_density;
  v.sky_colour = s->sky_colour;
  v.sun_direction = normalized(s->sun_direction);
  v.sun_colour = s->sun_colour;
  v.ambient_colour = s->ambient_colour;
}

// A particle's look over its life: light flares and fades, smoke swells and thins.
particle_instance particle_look(const particle_emitter& e, std::size_t i, particle_material m) {
  const particle& p = e.particles()[i];
  const vec4 colour = e.colour;
  // A lifetime of 0 counts as fully aged, which avoids the division and gives alpha 0 in both
  // materials.
  float t = e.lifetime(i) > 0 ? std::clamp(e.age(i) / e.lifetime(i), 0.0f, 1.0f) : 1.0f;
  particle_instance out;
  out.centre = e.position(i);
  vec3 rgb(colour);
  // Halfway through its life a glow particle has its nominal size and 0.75 of its alpha, while
  // smoke has its nominal size and 0.5. Glow starts pale yellow and reaches its own colour at 15%
  // of its life.
  if (m == particle_material::glow) {
    constexpr float flare_part = 0.15f;
    rgb = glm::mix(vec3(1, 0.9f, 0.6f), rgb, std::min(t / flare_part, 1.0f));
    out.size = p.size * (0.7f + 0.6f * t);
    out.colour = vec4(rgb, colour.a * (1 - t * t));
  } else {
    out.size = p.size * (0.5f + t);
    out.colour = vec4(rgb, colour.a * (1 - t));
  }
  float speed = glm::length(p.velocity);
  // At speed 100 the streak is 2.5 units long; at 60 or below stretch stays zero.
  if (speed > streak_speed) out.stretch = p.velocity * streak_seconds;
  return out;
}
}  // namespace

bool glows(std::string_view mesh) {
  return std::find(std::begin(glow_mesh_names), std::end(glow_mesh_names), mesh) !=
         std::end(glow_mesh_names);
}

// The view is left as it is; build assigns a fresh one right after this.
void draw_list::clear() {
  instances.clear();
  runs.clear();
  terrains.clear();
  particles.clear();
  particle_runs.clear();
  trails.clear();
  texts.clear();
  overlay.clear();
  frame_texts.clear();
}

void scene_assets::clear() {
  textures.clear();
  meshes.clear();
  texts.clear();
}

namespace {
// Unlike visit, this tests neither active_self nor enabled, so closed panels are included. Names
// used by several objects are listed once for each use. Label sizes follow the same formula as in
// visit, so text prepared for this screen matches what is drawn.
void collect_object_assets(const scene_object& o, const text_table& texts, vec2 screen,
                           scene_assets& out) {
  if (o.destroyed()) return;
  for (const auto& c : o.components()) {
    if (is<renderer>(*c)) {
      auto& r = static_cast<const renderer&>(*c);
      // Terrain is drawn from the terrain component, so its name is not a mesh to prepare.
      if (r.mesh != terrain_mesh_name) out.meshes.push_back(r.mesh);
      if (!r.texture.empty()) out.textures.push_back(r.texture);
    } else if (is<ui_image>(*c)) {
      auto& image = static_cast<const ui_image&>(*c);
      if (!image.texture.empty()) out.textures.push_back(image.texture);
      if (image.dim_behind > 0) out.textures.push_back(dim_texture);
    } else if (is<ui_label>(*c)) {
      auto& label = static_cast<const ui_label&>(*c);
      if (!label.text.empty())
        out.texts.push_back({texts.shown(label.text), vec3(0),
                             label.font_size * overlay_scale(screen), label.colour});
    }
  }
  for (const scene_object* ch : o.children()) collect_object_assets(*ch, texts, screen, out);
}
}  // namespace

void draw_list_builder::collect_assets(const world& w, vec2 screen, scene_assets& out) {
  out.clear();
  for (const scene_object* r : w.roots()) collect_object_assets(*r, w.texts, screen, out);
}

// Ids count up in the order names are first seen, and no name is removed, so an id stays the same
// from frame to frame. The map owns a copy of the name because the view passed in may not outlive
// the frame.
std::uint32_t draw_list_builder::name_id(std::string_view name) {
  auto it = names_.find(name);
  if (it != names_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(names_.size());
  names_.emplace(std::string(name), id);
  return id;
}

void draw_list_builder::build(const world& w, const interpolation& motion, vec2 drawable,
                              draw_list& out) {
  out.clear();
  meshes_.clear();
  emitters_.clear();
  emitted_.clear();
  now_ = w.time.precise_time();
  texts_ = &w.texts;
  auto alpha = static_cast<float>(w.step_fraction());

  view_state& v = out.view;
  v = view_state{};
  v.area = game_area_of(drawable);
  const vec2 screen(v.area.z, v.area.w);
  v.screen = screen;
  if (taller_than_wide(drawable)) add_landscape_hint(drawable, v.area, out);
  eye_object_ = nullptr;
  set_environment(w, v);
  scene_object* eye_object = w.find_with_tag(camera::main_tag);
  const camera* cam = eye_object ? eye_object->get_component<camera>() : nullptr;
  // A missing or disabled camera makes visit skip the 3D components, while images and labels are
  // still collected.
  v.has_camera = cam && cam->enabled();
  if (v.has_camera) {
    // The eye moves by the offset of the object it follows, not by one of its own, so both are
    // shifted alike.
    vec3 offset = cam->follow ? motion.offset(*cam->follow, alpha) : vec3(0);
    v.eye = eye_object->position() + offset;
    // What hangs under the camera (markers, pointers) is drawn where the camera is.
    eye_object_ = eye_object;
    eye_offset_ = offset;
    mat4 pose = glm::translate(mat4(1), v.eye) * glm::mat4_cast(eye_object->rotation());
    v.view = glm::inverse(pose);
    v.projection = glm::perspectiveLH_NO(glm::radians(cam->field_of_view), screen.x / screen.y,
                                         cam->near_clip, cam->far_clip);
  }

  for (const scene_object* r : w.roots())
    if (!r->destroyed()) visit(*r, vec3(0), alpha, motion, out);
  finish_meshes(out);
  finish_particles(out);
  // A picture and the dimming quad behind it share layer and serial, so only a stable sort keeps
  // the quad underneath.
  std::stable_sort(out.overlay.begin(), out.overlay.end(),
                   [](const overlay_item& a, const overlay_item& b) {
                     return a.layer != b.layer ? a.layer < b.layer : a.serial < b.serial;
                   });
}

void draw_list_builder::add_landscape_hint(vec2 drawable, vec4 area, draw_list& out) const {
  // In the bar above the game, as large as the bar allows.
  float bar = drawable.y - (area.y + area.w);
  // With a 720 x 1280 drawable and the game's top edge at 800, the bar is 480 high, the size is
  // min(120, 43.2) = 43.2 and the text is centred at y = 1040.
  float size = std::min(bar * 0.25f, drawable.x * 0.06f);
  out.frame_texts.push_back({texts_->shown(landscape_hint),
                             vec3(drawable.x * 0.5f, area.y + area.w + bar * 0.5f, 0), size,
                             vec4(1, 1, 1, 0.9f)});
}

// The offset passes down the tree. An object's own nonzero offset replaces the inherited one and
// is not added to it; a zero one counts as none, so the object moves with its parent. Returning
// early drops the children too.
void draw_list_builder::visit(const scene_object& o, vec3 offset, float alpha,
                              const interpolation& motion, draw_list& out) {
  if (!o.active_self() || o.destroyed()) return;
  if (vec3 own = motion.offset(o, alpha); own != vec3(0)) offset = own;
  if (&o == eye_object_) offset = eye_offset_;
  const bool in_3d = out.view.has_camera;
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (in_3d && is<renderer>(*c)) {
      auto& r = static_cast<const renderer&>(*c);
      mesh_instance inst{model_matrix(o, offset), r.colour,
                         vec4(r.texture_offset, r.texture_scale)};
      if (r.mesh == terrain_mesh_name) {
        if (const auto* land = o.get_component<terrain>())
          out.terrains.push_back({land, o.serial(), r.texture, inst});
        // Skipped even when the object has no terrain component, so the name never reaches the
        // mesh runs.
        continue;
      }
      auto pipe = glows(r.mesh)                 ? mesh_pipeline::glow
                  : r.mesh == blended_mesh_name ? mesh_pipeline::blended
                                                : mesh_pipeline::lit;
      std::uint64_t key = (std::uint64_t(pipe) << pipeline_shift) |
                          (std::uint64_t(name_id(r.texture)) << texture_shift) | name_id(r.mesh);
      meshes_.push_back(
          {key, static_cast<std::uint32_t>(meshes_.size()), pipe, r.mesh, r.texture, inst});
    } else if (in_3d && is<particle_emitter>(*c)) {
      add_particles(static_cast<const particle_emitter&>(*c), out);
    } else if (in_3d && is<trail_renderer>(*c)) {
      add_trail(static_cast<const trail_renderer&>(*c), o.position() + offset, out);
    } else if (in_3d && is<text_mesh>(*c)) {
      auto& t = static_cast<const text_mesh&>(*c);
      out.texts.push_back({t.text, o.position() + offset, t.character_size, t.colour});
    } else if (is<ui_image>(*c)) {
      auto& image = static_cast<const ui_image&>(*c);
      add_picture(o, image, image.anchor(), out);
    } else if (is<ui_label>(*c)) {
      auto& label = static_cast<const ui_label&>(*c);
      if (label.text.empty()) continue;
      // The panel's anchor wins when there is one, so a label keeps its place on its panel;
      // otherwise the label's own position decides.
      vec2 at = overlay_point_on_screen(
          label.position, out.view.screen,
          ui_image::panel_anchor(&o).value_or(overlay_anchor_of(label.position)));
      overlay_item item;
      item.what = overlay_item::kind::text;
      item.text = {texts_->shown(label.text), vec3(at, 0),
                   label.font_size * overlay_scale(out.view.screen), label.colour};
      item.colour = label.colour;
      item.layer = label.layer;
      item.serial = o.serial();
      out.overlay.push_back(item);
    }
  }
  for (const scene_object* ch : o.children()) visit(*ch, offset, alpha, motion, out);
}

void draw_list_builder::add_picture(const scene_object& o, const ui_image& image,
                                    overlay_anchor anchor, draw_list& out) const {
  const vec2 screen = out.view.screen;
  overlay_item item;
  item.layer = image.layer;
  item.serial = o.serial();
  // Pushed before the picture so that it lies under it. The same item is then reused, with rect,
  // texture and colour all overwritten below.
  if (image.dim_behind > 0) {
    item.rect = {0, 0, screen.x, screen.y};
    item.texture = dim_texture;
    item.colour = {0, 0, 0, image.dim_behind};
    out.overlay.push_back(item);
  }
  vec4 rect = image.screen_pixels ? image.rect : overlay_rect_on_screen(image.rect, screen, anchor);
  // Gauges fill by their object's scale, from the left and bottom edges.
  vec3 scale = o.lossy_scale();
  // Only width and height are scaled: a bar 200 wide at scale 0.25 is drawn 50 wide with its left
  // edge unmoved. The square texture's coordinates are worked out after this, from the final rect.
  rect.z *= scale.x;
  rect.w *= scale.y;
  item.rect = rect;
  if (image.square_texture) item.uv = square_texture_uv(rect);
  item.texture = image.texture;
  item.colour = image.colour;
  out.overlay.push_back(item);
}

void draw_list_builder::add_particles(const particle_emitter& e, draw_list& out) {
  const std::vector<particle>& ps = e.particles();
  if (ps.empty()) return;
  // The emitter's colour picks one material for all its particles: (0.3, 0.5, 0.1) has a brightest
  // channel of 0.5 and glows.
  float brightest = std::max({e.colour.r, e.colour.g, e.colour.b});
  auto m = brightest >= glow_brightness ? particle_material::glow : particle_material::smoke;
  auto first = static_cast<std::uint32_t>(emitted_.size());
  for (std::size_t i = 0; i < ps.size(); ++i) emitted_.push_back(particle_look(e, i, m));
  float distance = glm::length(e.object().position() - out.view.eye);
  // Only this small record is sorted later; it points at the emitter's range in emitted_.
  // Particles within an emitter keep their order.
  emitters_.push_back({distance, first, static_cast<std::uint32_t>(ps.size()), m});
}

void draw_list_builder::finish_particles(draw_list& out) {
  // Smoke first, far emitters before near ones so nearer smoke blends over farther; then
  // light, in any order, so fire shows through its own smoke.
  std::stable_sort(emitters_.begin(), emitters_.end(),
                   [](const pending_emitter& a, const pending_emitter& b) {
                     if (a.material != b.material) return a.material == particle_material::smoke;
                     // Two glow emitters compare as equal, so the stable sort leaves them in
                     // visiting order.
                     return a.material == particle_material::smoke && a.distance > b.distance;
                   });
  for (const pending_emitter& e : emitters_) {
    // A run opens only where the material changes. Smoke emitters of 10 and 5 particles and a glow
    // one of 8 give a smoke run at 0 with 15 and a glow run at 15 with 8.
    if (out.particle_runs.empty() || out.particle_runs.back().material != e.material)
      out.particle_runs.push_back(
          {e.material, static_cast<std::uint32_t>(out.particles.size()), 0});
    out.particles.insert(out.particles.end(), emitted_.begin() + e.first,
                         emitted_.begin() + e.first + e.count);
    out.particle_runs.back().count += e.count;
  }
}

void draw_list_builder::finish_meshes(draw_list& out) {
  // The order of arrival breaks ties, since std::sort alone may shuffle equal keys and change the
  // instance order between frames.
  std::sort(meshes_.begin(), meshes_.end(), [](const pending_mesh& a, const pending_mesh& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  for (std::size_t i = 0; i < meshes_.size(); ++i) {
    const pending_mesh& m = meshes_[i];
    // Equal keys mean the same pipeline, texture and mesh. Keys A, A, B give runs starting at 0
    // and 2 with counts 2 and 1. The first mesh always opens a run, so back() below is valid.
    if (i == 0 || meshes_[i - 1].key != m.key)
      out.runs.push_back(
          {m.pipeline, m.mesh, m.texture, static_cast<std::uint32_t>(out.instances.size()), 0});
    out.instances.push_back(m.instance);
    ++out.runs.back().count;
  }
}

void draw_list_builder::add_trail(const trail_renderer& t, vec3 head, draw_list& out) const {
  const auto& points = t.points();
  // A time of 0 or less must stop here, because ages are divided by it below.
  if (points.empty() || t.time <= 0) return;
  struct spot {
    vec3 p;
    float age;
  };
  std::vector<spot> spots;
  spots.reserve(points.size() + 1);
  for (const trail_point& p : points)
    spots.push_back({p.position, static_cast<float>(now_ - p.born)});
  // The newest point is where the owner is drawn.
  if (spots.back().age <= 0)
    spots.back().p = head;
  else
    spots.push_back({head, 0});
  // One spot has no length, and a ribbon needs two edges.
  if (spots.size() < 2) return;

  const vec3 eye = out.view.eye;
  vec3 last_side(0, 1, 0);
  // Works out the two sides of the ribbon at one spot. It must be called from the first spot to
  // the last, because last_side carries over between calls.
  auto edge = [&](std::size_t i, vec3& left, vec3& right, vec4& colour, float& along) {
    vec3 tangent = spots[std::min(i + 1, spots.size() - 1)].p - spots[i == 0 ? 0 : i - 1].p;
    // Perpendicular to both the trail and the line to the eye, so the ribbon shows its flat side
    // to the camera. Where spots coincide or the trail points at the eye this is close to zero,
    // and the previous side is used instead.
    vec3 side = glm::cross(tangent, eye - spots[i].p);
    if (glm::length(side) > 1e-6f) last_side = glm::normalize(side);
    float age = std::clamp(spots[i].age / t.time, 0.0f, 1.0f);
    // With widths 1 at the start and 3 at the end, a spot at half its time is 2 wide, so half is
    // 1.
    float half = (t.start_width + (t.end_width - t.start_width) * age) * 0.5f;
    left = spots[i].p - last_side * half;
    right = spots[i].p + last_side * half;
    colour = vec4(vec3(t.colour), t.colour.a * (1 - age));
    along = t.texture_offset.x + age * t.texture_scale.x;
  };
  vec3 l0, r0, l1, r1;
  vec4 c0, c1;
  float u0, u1;
  edge(0, l0, r0, c0, u0);
  for (std::size_t i = 1; i < spots.size(); ++i) {
    edge(i, l1, r1, c1, u1);
    // Two triangles per segment, so 3 spots give 12 vertices. As no triangle depends on the one
    // before, trails of several owners can share the vector without being joined.
    out.trails.insert(out.trails.end(), {{l0, c0, {u0, 0}},
                                         {r0, c0, {u0, 1}},
                                         {r1, c1, {u1, 1}},
                                         {l0, c0, {u0, 0}},
                                         {r1, c1, {u1, 1}},
                                         {l1, c1, {u1, 0}}});
    // The far edge becomes the next near edge, so neighbouring segments share their corners
    // exactly and leave no gap.
    l0 = l1, r0 = r1, c0 = c1, u0 = u1;
  }
}

}  // namespace af
