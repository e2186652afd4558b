/*
 * Holds shader source as compile-time strings, in vertex and fragment pairs for sky, meshes,
 * particles, trails and the overlay. Adjacent string literals join at compile time, which puts the
 * version line first and, where a program needs it, splices the shared fog code in ahead of the
 * body. Within a pair the out and in names must match, or the program does not link. The fog
 * factor is 1 at the eye and falls towards 0 with distance, so it weighs the surface's own colour.
 * Both helper macros are undefined at the end.
 */
#pragma once
// The GLSL sources of the renderer's programs: GLSL 330 on the desktop, GLSL ES 3.00 (WebGL 2)
// in the browser, the same code under a different first line.

namespace af::shaders {

#ifdef __EMSCRIPTEN__
// GLSL ES gives fragment shaders no default float precision, so without these lines they would not
// compile; sampler2D would otherwise default to lowp.
#define AF_GLSL_VERSION \
  "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
#else
#define AF_GLSL_VERSION "#version 330 core\n"
#endif

// Fog shared by everything drawn in the scene: exponential-squared with distance.
#define AF_FOG                                           \
  "uniform vec4 u_fog_colour;\n"                         \
  "uniform float u_fog_density;\n"                       \
  "uniform vec3 u_eye;\n"                                \
  "float fog_factor(vec3 world) {\n"                     \
  "  float d = length(world - u_eye) * u_fog_density;\n" \
  "  return exp(-d * d);\n"                              \
  "}\n"

// One triangle covers the screen without a vertex attribute: the corners (-1,-1), (3,-1) and
// (-1,3) follow from gl_VertexID, and the long side passes through (1,1). Depth 0.999 puts it just
// in front of the far plane.
inline constexpr const char* sky_vertex = AF_GLSL_VERSION R"(
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 0.999, 1.0);
}
)";

inline constexpr const char* sky_fragment = AF_GLSL_VERSION R"(
in vec2 v_ndc;
uniform mat4 u_inverse_view_rotation;
uniform vec4 u_fog_colour;
uniform vec4 u_sky_colour;
uniform vec3 u_sun_direction;
uniform vec4 u_sun_colour;
out vec4 o_colour;
void main() {
  vec4 far = u_inverse_view_rotation * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(u_fog_colour.rgb, u_sky_colour.rgb, pow(smoothstep(0.0, 0.7, up), 0.6));
  float sun = max(dot(dir, u_sun_direction), 0.0);
  sky += u_sun_colour.rgb * (smoothstep(0.99975, 0.99988, sun) * 1.2 + pow(sun, 10.0) * 0.28);
  o_colour = vec4(sky, 1.0);
}
)";

// The mat4 fills four attribute locations, 4 to 7, so the next one is 8. i_uv holds an offset in
// xy and a scale in zw: (0.5, 0, 0.5, 1) maps u from 0..1 to 0.5..1.
inline constexpr const char* mesh_vertex = AF_GLSL_VERSION R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_colour;
layout(location = 9) in vec4 i_uv;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  vec4 world = i_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  // Models scale evenly (flames, which do not, are unlit): no inverse per vertex.
  v_normal = mat3(i_model) * a_normal;
  v_colour = a_colour * i_colour;
  v_uv = a_uv * i_uv.zw + i_uv.xy;
  gl_Position = u_view_projection * world;
}
)";

// The land fade multiplies the fog factor: with a half extent of 100, a point 76.5 from the centre
// has edge 0.765, midway between 0.55 and 0.98, and keeps half its factor. Testing the extent
// first also avoids dividing by zero. Glow skips lighting and fades to black instead of fog
// colour, as suits light that is added to the picture. Normals seen from behind are flipped, so
// both sides of a thin surface are lit.
inline constexpr const char* mesh_fragment = AF_GLSL_VERSION AF_FOG R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec3 u_sun_direction;
uniform vec4 u_sun_colour;
uniform vec4 u_ambient_colour;
uniform int u_glow;
// Land thins into the fog towards its edges, so the horizon is fog, not a cliff. Centre x, z
// and half extents; zero extents for everything else.
uniform vec4 u_land_edge;
out vec4 o_colour;
void main() {
  vec4 albedo = v_colour * texture(u_texture, v_uv);
  float fog = fog_factor(v_world);
  if (u_land_edge.z > 0.0) {
    vec2 edge = abs(v_world.xz - u_land_edge.xy) / u_land_edge.zw;
    fog *= 1.0 - smoothstep(0.55, 0.98, max(edge.x, edge.y));
  }
  if (u_glow == 1) {
    o_colour = vec4(albedo.rgb * albedo.a * fog, 1.0);
    return;
  }
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, u_sun_direction), 0.0);
  vec3 to_eye = normalize(u_eye - v_world);
  float shine = pow(max(dot(reflect(-u_sun_direction, n), to_eye), 0.0), 24.0) * 0.3;
  vec3 ambient = u_ambient_colour.rgb * (0.8 + 0.2 * n.y);
  vec3 lit = albedo.rgb * (ambient + u_sun_colour.rgb * diffuse) + u_sun_colour.rgb * shine;
  o_colour = vec4(mix(u_fog_colour.rgb, lit, fog), albedo.a);
}
)";

// Without a stretch the quad faces the camera. With one it runs from the centre back along the
// stretch: length 4 and size 1 reach from 0.5 ahead of the centre to 4.5 behind it. The side
// vector vanishes when the eye looks along the streak, hence the fallback to the camera's right.
// Fog is taken at the centre, so a sprite has one fog value throughout.
inline constexpr const char* particle_vertex = AF_GLSL_VERSION R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_centre_size;
layout(location = 2) in vec4 i_colour;
layout(location = 3) in vec3 i_stretch;
uniform mat4 u_view_projection;
uniform vec3 u_camera_right;
uniform vec3 u_camera_up;
uniform vec3 u_eye;
out vec2 v_corner;
out vec4 v_colour;
out vec3 v_world;
void main() {
  vec3 c = i_centre_size.xyz;
  float half_size = i_centre_size.w * 0.5;
  vec3 p;
  float streak = length(i_stretch);
  if (streak > 0.0) {
    vec3 along = i_stretch / streak;
    vec3 side = cross(along, u_eye - c);
    side = length(side) > 1e-5 ? normalize(side) : u_camera_right;
    p = c - i_stretch * 0.5 + along * a_corner.y * (streak * 0.5 + half_size) + side * a_corner.x * half_size;
  } else {
    p = c + (u_camera_right * a_corner.x + u_camera_up * a_corner.y) * half_size;
  }
  v_corner = a_corner;
  v_colour = i_colour;
  v_world = c;
  gl_Position = u_view_projection * vec4(p, 1.0);
}
)";

// Smoke writes straight alpha and fire premultiplied, so the two need different blend functions.
// Fire at full alpha and no fog writes alpha 0.6, leaving 40% of the background under the light it
// adds.
inline constexpr const char* particle_fragment = AF_GLSL_VERSION AF_FOG R"(
in vec2 v_corner;
in vec4 v_colour;
in vec3 v_world;
uniform sampler2D u_texture;
uniform int u_smoke;
out vec4 o_colour;
void main() {
  vec4 sprite = texture(u_texture, v_corner * 0.5 + 0.5);
  float fog = fog_factor(v_world);
  if (u_smoke == 1) {
    o_colour = vec4(mix(u_fog_colour.rgb, v_colour.rgb * sprite.rgb, fog), sprite.a * v_colour.a);
  } else {
    // Premultiplied: fire covers part of what lies behind as well as adding light, so it
    // stays orange over a bright sky instead of washing out to white.
    float a = sprite.a * v_colour.a;
    vec3 c = v_colour.rgb * a + vec3(a * a * a * 0.15);
    o_colour = vec4(c * fog, a * 0.6 * fog);
  }
}
)";

// Positions are already in world space, so there is no model matrix and they serve the fog
// unchanged.
inline constexpr const char* trail_vertex = AF_GLSL_VERSION R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_projection;
out vec4 v_colour;
out vec2 v_uv;
out vec3 v_world;
void main() {
  v_colour = a_colour;
  v_uv = a_uv;
  v_world = a_position;
  gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

inline constexpr const char* trail_fragment = AF_GLSL_VERSION AF_FOG R"(
in vec4 v_colour;
in vec2 v_uv;
in vec3 v_world;
out vec4 o_colour;
void main() {
  float across = abs(v_uv.y * 2.0 - 1.0);
  float a = v_colour.a * smoothstep(1.0, 0.35, across);
  o_colour = vec4(mix(u_fog_colour.rgb, v_colour.rgb, fog_factor(v_world)), a);
}
)";

// Pictures, panels and glyphs in one stream, so they interleave in drawing order. Mode 0 is a
// picture from u_picture, 1 a glyph from the atlas, 2 a plain panel with rounded corners.
inline constexpr const char* overlay_vertex = AF_GLSL_VERSION R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec4 a_shape;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_colour;
out vec4 v_shape;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  v_shape = a_shape;
  gl_Position = u_matrix * vec4(a_position, 1.0);
}
)";

// Panels use the signed distance to a rounded box, negative inside, so v_uv must run 0..1 over the
// panel and v_shape.yz give its size. The radius is capped at half the shorter side: a 100 x 40
// panel asking for 30 gets 20. Coverage is one half on the outline, which smooths the edge, and
// the lighter rim starts between 1 and 2.5 units inside it. Adding 0.5 before the cast keeps an
// interpolated mode from truncating to the one below.
inline constexpr const char* overlay_fragment = AF_GLSL_VERSION R"(
in vec2 v_uv;
in vec4 v_colour;
in vec4 v_shape;
uniform sampler2D u_picture;
uniform sampler2D u_glyphs;
out vec4 o_colour;
void main() {
  int mode = int(v_shape.x + 0.5);
  if (mode == 1) {
    o_colour = vec4(v_colour.rgb, v_colour.a * texture(u_glyphs, v_uv).r);
    return;
  }
  if (mode == 0) {
    o_colour = v_colour * texture(u_picture, v_uv);
    return;
  }
  vec2 size = v_shape.yz;
  vec2 p = v_uv * size;
  float radius = min(v_shape.w, 0.5 * min(size.x, size.y));
  vec2 q = abs(p - size * 0.5) - (size * 0.5 - vec2(radius));
  float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
  float inside = clamp(0.5 - outside, 0.0, 1.0);
  float rim = smoothstep(-2.5, -1.0, outside);
  vec3 c = v_colour.rgb * (0.92 + 0.16 * v_uv.y);
  c = mix(c, min(c + vec3(0.25), vec3(1.0)), rim);
  o_colour = vec4(c, v_colour.a * inside);
}
)";

#undef AF_FOG
#undef AF_GLSL_VERSION

}  // namespace af::shaders
