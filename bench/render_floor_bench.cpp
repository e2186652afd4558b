// The floor mission 29's drawing is measured against. Its battle frames, as the game drew them
// (every clear and draw call with its program, uniforms, textures, blending, depth and vertex
// data), are captured once from the game into a file beside this program; then a bare OpenGL 3.3
// program submits them again with nothing of the game in between: the game's shaders, the same
// draw calls, indices, instances and streamed vertices, all of a frame's streamed bytes in one
// upload into a buffer orphaned each frame, state set only where it changes. Per frame: the time
// and this thread's processor time from the first to the last GL call, and the swap.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "mission_29_window.h"

namespace af {
namespace {

// --- what is captured --------------------------------------------------------------------

constexpr int max_inputs = 16;
// Units are captured from 0 up, and a picture bound to a higher unit is not recorded. The count
// also sizes the texture array in call_head, so changing it changes the layout of the saved file.
constexpr int texture_units = 2;  // the game's pictures and glyphs
// Every 50th frame of the flight, 24 frames.
constexpr int capture_every = 50;

// One enabled vertex attribute as glVertexAttribPointer would take it. Six 4-byte fields, one of 8
// and two of 4 make 40 bytes without padding; vao_for uses these raw bytes as a lookup key, so a
// field that brought in padding could make equal inputs look different.
struct vertex_input {
  GLint index, size, type, normalised, stride, divisor;
  std::uint64_t offset;
  // Index into battle_frames::blobs.
  std::int32_t blob;
  std::int32_t streamed;  // refilled every frame, so uploaded with the frame
};

// A uniform's value as raw bits, ints and floats alike. Sixteen words hold the largest type
// replayed, a 4 x 4 matrix; smaller values leave the rest zero, so whole arrays can be compared
// with memcmp.
struct uniform_value {
  char name[48];
  GLint type;
  std::uint32_t words[16];
};

enum class call_kind : std::int32_t { clear, arrays, arrays_instanced, elements_instanced };

// The part of a call that has a fixed size, saved as one block of bytes. For a clear, program and
// index_blob are -1 and the draw fields mean nothing; index_blob is also -1 for a draw without
// indices, and a texture of -1 means the unit had none bound.
struct call_head {
  call_kind what;
  GLint mode, first, count, instances;
  // Byte offset into the index buffer, which GL takes in the form of a pointer.
  std::uint64_t index_offset;
  std::int32_t index_blob, program;
  std::int32_t textures[texture_units];
  GLint blend, depth_test, cull, scissor, depth_mask;
  GLint blend_func[4];  // source and destination of colour, then of alpha
  GLint viewport[4], scissor_box[4];
  GLbitfield clear_mask;
  float clear_colour[4];
};

struct gl_call {
  call_head head;
  std::vector<uniform_value> uniforms;
  std::vector<vertex_input> inputs;
};

struct texture_level {
  GLint width, height;
  std::vector<std::uint8_t> pixels;
};

struct texture_record {
  GLint internal_format, min_filter, mag_filter, wrap_s, wrap_t;
  std::vector<texture_level> levels;
};

struct program_record {
  std::string vertex, fragment;
};

// Calls refer to programs, textures and blobs by their position in these vectors, so the capture
// only ever appends to them; reordering or removing an entry would break the calls already
// recorded.
struct battle_frames {
  std::vector<program_record> programs;
  std::vector<texture_record> textures;
  std::vector<std::vector<std::uint8_t>> blobs;  // buffer contents
  std::vector<std::vector<gl_call>> frames;
};

// --- the file ----------------------------------------------------------------------------

constexpr char file_tag[] = "airfight battle frames 1";

// Takes a non-const pointer so that writer and reader have the same interface, and one set of
// field functions serves both directions.
struct file_writer {
  std::ofstream out;
  void bytes(void* p, std::size_t n) { out.write(static_cast<const char*>(p), n); }
};
// A file that is missing, or ends early, throws at the first read it can't fill, so load never
// returns half a battle.
struct file_reader {
  std::ifstream in;
  void bytes(void* p, std::size_t n) {
    if (!in.read(static_cast<char*>(p), n)) throw std::runtime_error("battle frames file cut short");
  }
};

// Plain values and structs go out as their bytes in memory, so the file suits only a build with
// the same struct layouts and byte order. The constraint keeps types that own memory, such as
// strings and vectors, away from this overload.
template <class A, class T>
  requires std::is_trivially_copyable_v<T>
void field(A& a, T& v) {
  a.bytes(&v, sizeof v);
}
// Declared here because the overloads below call it for their own vectors; its body follows them.
template <class A, class T>
void field(A& a, std::vector<T>& v);
// The length comes first, then the characters. When writing, n is already the size and the resize
// changes nothing; when reading, field overwrites n with the length from the file and the resize
// makes room. The vector version works in the same way.
template <class A>
void field(A& a, std::string& s) {
  std::uint64_t n = s.size();
  field(a, n);
  s.resize(n);
  a.bytes(s.data(), n);
}
// The order of the fields here is the file format, for reading and writing alike, and the same
// holds for the overloads that follow.
template <class A>
void field(A& a, gl_call& c) {
  field(a, c.head), field(a, c.uniforms), field(a, c.inputs);
}
template <class A>
void field(A& a, texture_level& l) {
  field(a, l.width), field(a, l.height), field(a, l.pixels);
}
template <class A>
void field(A& a, texture_record& t) {
  field(a, t.internal_format), field(a, t.min_filter), field(a, t.mag_filter);
  field(a, t.wrap_s), field(a, t.wrap_t), field(a, t.levels);
}
template <class A>
void field(A& a, program_record& p) {
  field(a, p.vertex), field(a, p.fragment);
}
template <class A>
void field(A& a, battle_frames& f) {
  field(a, f.programs), field(a, f.textures), field(a, f.blobs), field(a, f.frames);
}
// Elements that are plain bytes go as one block: three vertex_input take 8 bytes of length and 3 x
// 40 of data. Others go one by one, each with its own lengths, which is how the nested vectors of
// frames and blobs are stored.
template <class A, class T>
void field(A& a, std::vector<T>& v) {
  std::uint64_t n = v.size();
  field(a, n);
  v.resize(n);
  if constexpr (std::is_trivially_copyable_v<T>)
    a.bytes(v.data(), n * sizeof(T));
  else
    for (T& e : v) field(a, e);
}

// Takes the battle by non-const reference only because field also serves reading; writing leaves
// it unchanged.
void save(const std::filesystem::path& file, battle_frames& f) {
  file_writer w{std::ofstream(file, std::ios::binary)};
  std::string tag = file_tag;
  field(w, tag);
  field(w, f);
  // A failed open shows up here as well: the stream's error state stays set, and writes after it
  // do nothing.
  if (!w.out) throw std::runtime_error("cannot write " + file.string());
}

battle_frames load(const std::filesystem::path& file) {
  file_reader r{std::ifstream(file, std::ios::binary)};
  std::string tag;
  field(r, tag);
  // The tag is the only check on the format, so it has to change whenever the layout of a saved
  // struct or the order of the fields does.
  if (tag != file_tag) throw std::runtime_error(file.string() + " is not a battle frames file");
  battle_frames f;
  field(r, f);
  return f;
}

// --- capturing the game's frames ---------------------------------------------------------

// Stands in the GL entry points the game calls (libepoxy's function pointers) and, at each
// clear and draw, reads back the state it runs with. Reading back stalls the driver, which is
// fine here: only the file comes out of this.
class frame_capture {
 public:
  // Needs the game's GL context to be current, since the entry points are looked up through it.
  // All six are resolved before the first pointer is replaced, so a missing one throws while the
  // game's pointers are still untouched.
  frame_capture() {
    // Set before the hooks go in: they are plain functions without an object and reach the capture
    // through this pointer, so only one capture can exist at a time.
    active_ = this;
    real_ = {epoxy_glClear, epoxy_glDrawArrays, epoxy_glDrawArraysInstanced,
             epoxy_glDrawElementsInstanced, epoxy_glBufferData, epoxy_glBufferSubData};
    resolve(real_.clear, "glClear");
    resolve(real_.draw_arrays, "glDrawArrays");
    resolve(real_.draw_arrays_instanced, "glDrawArraysInstanced");
    resolve(real_.draw_elements_instanced, "glDrawElementsInstanced");
    resolve(real_.buffer_data, "glBufferData");
    resolve(real_.buffer_sub_data, "glBufferSubData");
    epoxy_glClear = &clear;
    epoxy_glDrawArrays = &draw_arrays;
    epoxy_glDrawArraysInstanced = &draw_arrays_instanced;
    epoxy_glDrawElementsInstanced = &draw_elements_instanced;
    epoxy_glBufferData = &buffer_data;
    epoxy_glBufferSubData = &buffer_sub_data;
  }
  // Puts back the resolved driver functions, so the game can go on drawing once the capture is
  // gone.
  ~frame_capture() {
    epoxy_glClear = real_.clear;
    epoxy_glDrawArrays = real_.draw_arrays;
    epoxy_glDrawArraysInstanced = real_.draw_arrays_instanced;
    epoxy_glDrawElementsInstanced = real_.draw_elements_instanced;
    epoxy_glBufferData = real_.buffer_data;
    epoxy_glBufferSubData = real_.buffer_sub_data;
    active_ = nullptr;
  }

  // The calls of the next frame go into the file, or not.
  void begin_frame(bool recorded) {
    // Call this before each step of the game. The per-frame copies and write extents start afresh,
    // while streamed_ carries over: a buffer once refilled counts as streamed for the rest of the
    // capture. A recorded frame gets an empty list here, which note then fills through back().
    recording_ = recorded;
    frame_blobs_.clear();
    written_.clear();
    if (recorded) frames_.frames.emplace_back();
  }
  battle_frames& frames() { return frames_; }

 private:
  struct entry_points {
    decltype(epoxy_glClear) clear;
    decltype(epoxy_glDrawArrays) draw_arrays;
    decltype(epoxy_glDrawArraysInstanced) draw_arrays_instanced;
    decltype(epoxy_glDrawElementsInstanced) draw_elements_instanced;
    decltype(epoxy_glBufferData) buffer_data;
    decltype(epoxy_glBufferSubData) buffer_sub_data;
  };

  template <class F>
  static void resolve(F& f, const char* name) {
    // epoxy's first pointers resolve themselves by writing over the pointer we replace.
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    if (!f) throw std::runtime_error(std::string("no ") + name);
  }

  // The hooks note the call first and pass it on afterwards, so the state read is what the call
  // runs with. The clear colour is read here because read_pipeline leaves it out.
  static void GLAPIENTRY clear(GLbitfield mask) {
    call_head h{};
    h.what = call_kind::clear;
    h.clear_mask = mask;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, h.clear_colour);
    active_->note(h, false);
    active_->real_.clear(mask);
  }
  static void GLAPIENTRY draw_arrays(GLenum mode, GLint first, GLsizei count) {
    active_->note(call_kind::arrays, mode, first, count, 1, nullptr);
    active_->real_.draw_arrays(mode, first, count);
  }
  static void GLAPIENTRY draw_arrays_instanced(GLenum mode, GLint first, GLsizei count,
                                               GLsizei instances) {
    active_->note(call_kind::arrays_instanced, mode, first, count, instances, nullptr);
    active_->real_.draw_arrays_instanced(mode, first, count, instances);
  }
  static void GLAPIENTRY draw_elements_instanced(GLenum mode, GLsizei count, GLenum type,
                                                 const void* indices, GLsizei instances) {
    // The replay issues its indexed draws with GL_UNSIGNED_INT and the file has no field for an
    // index type, so another type has to stop the capture.
    if (type != GL_UNSIGNED_INT) throw std::runtime_error("indices other than 32-bit");
    active_->note(call_kind::elements_instanced, mode, 0, count, instances, indices);
    active_->real_.draw_elements_instanced(mode, count, type, indices, instances);
  }
  // Any target but the element array is looked up as the array buffer, so the capture relies on
  // the game sending its data through these two targets alone.
  static GLuint bound_buffer(GLenum target) {
    GLint buffer = 0;
    glGetIntegerv(target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING
                                                    : GL_ARRAY_BUFFER_BINDING,
                  &buffer);
    return static_cast<GLuint>(buffer);
  }
  // A buffer given data during the capture is streamed: its bytes are the frame's, as far as
  // the frame wrote them (storage made bigger than a frame fills is not the frame's upload).
  void note_written(GLuint buffer, std::size_t end) {
    streamed_.insert(buffer);
    // Drops this frame's copy so that the next draw reads the buffer again. If the game fills a
    // buffer, draws, refills it and draws once more, the two draws get separate blobs.
    frame_blobs_.erase(buffer);
    std::size_t& written = written_[buffer];
    written = std::max(written, end);
  }
  static void GLAPIENTRY buffer_data(GLenum target, GLsizeiptr size, const void* data,
                                     GLenum usage) {
    // Allocation without data writes nothing, so it counts as 0 bytes. A buffer given 4096 bytes
    // of empty storage and then 640 bytes at offset 0 ends up with an extent of 640, and blob_of
    // keeps just those.
    active_->note_written(bound_buffer(target), data ? static_cast<std::size_t>(size) : 0);
    active_->real_.buffer_data(target, size, data, usage);
  }
  static void GLAPIENTRY buffer_sub_data(GLenum target, GLintptr offset, GLsizeiptr size,
                                         const void* data) {
    active_->note_written(bound_buffer(target), static_cast<std::size_t>(offset + size));
    active_->real_.buffer_sub_data(target, offset, size, data);
  }

  // Packs a draw's arguments into a head and leaves the state to the overload below. Frames that
  // aren't recorded stop here, before any costly reading back.
  void note(call_kind what, GLenum mode, GLint first, GLsizei count, GLsizei instances,
            const void* indices) {
    if (!recording_) return;
    call_head h{};
    h.what = what;
    h.mode = static_cast<GLint>(mode);
    h.first = first;
    h.count = count;
    h.instances = instances;
    h.index_offset = reinterpret_cast<std::uintptr_t>(indices);
    note(h, true);
  }

  void note(call_head h, bool draws) {
    if (!recording_) return;
    gl_call c;
    // Read for clears too, since the scissor box and the depth mask limit what glClear touches.
    read_pipeline(h);
    h.program = -1;
    h.index_blob = -1;
    if (draws) {
      GLint program = 0;
      glGetIntegerv(GL_CURRENT_PROGRAM, &program);
      h.program = program_index(static_cast<GLuint>(program));
      c.uniforms = uniforms_of(static_cast<GLuint>(program));
      c.inputs = vertex_inputs();
      read_textures(h);
      // The element array binding belongs to the vertex array the game has bound, so it must be
      // read now, before the game binds another.
      if (h.what == call_kind::elements_instanced) {
        GLint indices = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indices);
        h.index_blob = blob_of(static_cast<GLuint>(indices));
      }
    }
    c.head = h;
    frames_.frames.back().push_back(std::move(c));
  }

  static void read_pipeline(call_head& h) {
    h.blend = glIsEnabled(GL_BLEND);
    h.depth_test = glIsEnabled(GL_DEPTH_TEST);
    h.cull = glIsEnabled(GL_CULL_FACE);
    h.scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depth_mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    h.depth_mask = depth_mask;
    glGetIntegerv(GL_BLEND_SRC_RGB, &h.blend_func[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &h.blend_func[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &h.blend_func[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &h.blend_func[3]);
    glGetIntegerv(GL_VIEWPORT, h.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, h.scissor_box);
  }

  // Reads the values the program holds at this draw. They go into every call in full, even when
  // unchanged; dropping repeats is left to set_uniforms in the replay.
  std::vector<uniform_value> uniforms_of(GLuint program) {
    GLint n = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &n);
    std::vector<uniform_value> all;
    for (GLint i = 0; i < n; ++i) {
      uniform_value u{};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), sizeof u.name, nullptr, &size, &type,
                         u.name);
      // A uniform_value has room for one element, so an array would lose all but its first.
      if (size != 1) throw std::runtime_error(std::string("uniform array ") + u.name);
      u.type = static_cast<GLint>(type);
      GLint at = glGetUniformLocation(program, u.name);
      // These types are read as integers and everything else as floats. The switch in set_uniforms
      // has to make the same split, or the bits would be sent back as the wrong type.
      if (type == GL_INT || type == GL_BOOL || type == GL_SAMPLER_2D)
        glGetUniformiv(program, at, reinterpret_cast<GLint*>(u.words));
      else
        glGetUniformfv(program, at, reinterpret_cast<GLfloat*>(u.words));
      all.push_back(u);
    }
    return all;
  }

  // Walks the attributes of the vertex array the game has bound and keeps the enabled ones, in
  // index order, so that equal set-ups give equal keys in vao_for.
  std::vector<vertex_input> vertex_inputs() {
    std::vector<vertex_input> all;
    for (GLuint i = 0; i < max_inputs; ++i) {
      GLint on = 0;
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
      if (!on) continue;
      vertex_input v{};
      v.index = static_cast<GLint>(i);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &v.size);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &v.type);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &v.normalised);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &v.stride);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &v.divisor);
      GLint buffer = 0;
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
      void* offset = nullptr;
      glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
      // With a buffer bound to the attribute, the pointer GL returns is a byte offset into that
      // buffer.
      v.offset = reinterpret_cast<std::uintptr_t>(offset);
      v.streamed = streamed_.count(static_cast<GLuint>(buffer)) ? 1 : 0;
      v.blob = blob_of(static_cast<GLuint>(buffer));
      all.push_back(v);
    }
    return all;
  }

  // What the buffer holds now: once for a buffer made before the capture, once a frame for
  // one refilled during it.
  std::int32_t blob_of(GLuint buffer) {
    // The choice of map decides how long a copy is good for: static_blobs_ lasts for the whole
    // capture, while frame_blobs_ is emptied by begin_frame and loses an entry at each write.
    auto& known = streamed_.count(buffer) ? frame_blobs_ : static_blobs_;
    if (auto it = known.find(buffer); it != known.end()) return it->second;
    GLint size = 0;
    // The copy goes through GL_COPY_READ_BUFFER so that the game's array and element bindings stay
    // as they were for the draw about to run.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    // Has an entry only if the buffer was written in this frame; otherwise the whole buffer is
    // copied.
    if (auto w = written_.find(buffer); w != written_.end())
      size = std::min(size, static_cast<GLint>(w->second));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, bytes.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    frames_.blobs.push_back(std::move(bytes));
    auto at = static_cast<std::int32_t>(frames_.blobs.size() - 1);
    known[buffer] = at;
    return at;
  }

  void read_textures(call_head& h) {
    // The loop below moves the active unit, so it is saved here and restored at the end; otherwise
    // the game's next glBindTexture could land on the wrong unit.
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    for (int u = 0; u < texture_units; ++u) {
      glActiveTexture(GL_TEXTURE0 + u);
      GLint t = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &t);
      h.textures[u] = t ? texture_index(static_cast<GLuint>(t)) : -1;
    }
    glActiveTexture(static_cast<GLenum>(unit));
  }

  // The texture bound now, read once: the pictures stay as they are through the battle (the
  // glyphs gain a few).
  std::int32_t texture_index(GLuint texture) {
    if (auto it = textures_.find(texture); it != textures_.end()) return it->second;
    texture_record t{};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.internal_format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &t.wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t.wrap_t);
    // One-channel textures are read as single bytes, the others as four-byte RGBA. make_textures
    // makes the same test when it uploads them.
    bool glyphs = t.internal_format == GL_R8;
    // Rows are stored without gaps. With GL's default alignment of 4, a one-channel row 5 pixels
    // wide would take 8 bytes and overrun the buffer sized below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
      texture_level l{};
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
      // A level that doesn't exist reports a width of 0, which ends the walk down the mipmaps.
      if (l.width == 0) break;
      l.pixels.resize(static_cast<std::size_t>(l.width * l.height * (glyphs ? 1 : 4)));
      glGetTexImage(GL_TEXTURE_2D, level, glyphs ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                    l.pixels.data());
      t.levels.push_back(std::move(l));
      // A texture without mipmaps has only its first level.
      if (t.min_filter == GL_LINEAR || t.min_filter == GL_NEAREST) break;
    }
    frames_.textures.push_back(std::move(t));
    auto at = static_cast<std::int32_t>(frames_.textures.size() - 1);
    textures_[texture] = at;
    return at;
  }

  // Keeps the program's source rather than a binary, so the replay can compile it afresh. This
  // works only while the shaders are still attached to the game's program; if either source comes
  // back empty, the capture stops.
  std::int32_t program_index(GLuint program) {
    if (auto it = programs_.find(program); it != programs_.end()) return it->second;
    GLuint shaders[2] = {};
    GLsizei n = 0;
    glGetAttachedShaders(program, 2, &n, shaders);
    program_record p;
    for (GLsizei i = 0; i < n; ++i) {
      GLint type = 0, length = 0;
      glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
      glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
      std::string source(static_cast<std::size_t>(length), '\0');
      glGetShaderSource(shaders[i], length, nullptr, source.data());
      // The length GL gives includes the closing null, which is cut off here so that it doesn't
      // end up in the file.
      source.resize(std::strlen(source.c_str()));
      (type == GL_VERTEX_SHADER ? p.vertex : p.fragment) = source;
    }
    if (p.vertex.empty() || p.fragment.empty())
      throw std::runtime_error("a program whose shaders are gone");
    frames_.programs.push_back(std::move(p));
    auto at = static_cast<std::int32_t>(frames_.programs.size() - 1);
    programs_[program] = at;
    return at;
  }

  static inline frame_capture* active_ = nullptr;
  entry_points real_{};
  bool recording_ = false;
  battle_frames frames_;
  // Buffers given data since the capture began. One missing from this set is taken to hold the
  // same bytes throughout and is copied once.
  std::set<GLuint> streamed_;
  std::unordered_map<GLuint, std::size_t> written_;  // this frame's, by buffer
  // From GL name to position in battle_frames. Names are trusted to mean the same object for the
  // whole capture, so the game must not delete one of these objects and get its name back for
  // another.
  std::unordered_map<GLuint, std::int32_t> static_blobs_, frame_blobs_, textures_, programs_;
};

// Flies the game's mission 29 as render_bench draws it, keeping every 50th frame.
battle_frames capture_battle() {
  mission_29_window battle;
  if (!battle.renderer) throw std::runtime_error("no OpenGL 3.3 under the offscreen driver");
  battle_frames kept;
  {
    // From a frame before the first kept one, so the streams are known by then.
    for (int i = 0; i < capture_every - 10; ++i) battle.step();
    // Made once the window exists, because it needs the GL context, and destroyed before the
    // window closes.
    frame_capture capture;
    for (int i = capture_every - 10; i < mission_29_window::frames; ++i) {
      // Counting from 1, frames 50, 100 and so on up to 1200 are recorded. The capture starts at i
      // = 40, so nine frames pass through the hooks before the first recorded one at i = 49, and
      // buffers refilled in them are already in streamed_.
      capture.begin_frame((i + 1) % capture_every == 0);
      battle.step();
    }
    kept = std::move(capture.frames());
  }
  return kept;
}

// --- the bare program --------------------------------------------------------------------

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

GLuint compile(GLenum stage, const std::string& source) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) throw std::runtime_error("a captured shader does not compile");
  return s;
}

// A frame's call as the bare program issues it: its objects by GL name, its streamed inputs
// at their place in the frame's upload.
struct floor_call {
  call_head head;
  GLuint program = 0, vao = 0;
  GLuint textures[texture_units] = {};
  struct uniform {
    GLint location, type;
    // Points into the loaded battle_frames, which therefore must outlive the floor_program and
    // stay unchanged.
    const std::uint32_t* words;
    // An index rather than a pointer, since last_words_ still grows while later frames are
    // prepared.
    std::size_t slot;  // of the value the program has now
  };
  std::vector<uniform> uniforms;
  std::vector<vertex_input> streamed;  // offset: into the frame's upload
  std::size_t vao_slot = 0;
};

struct floor_frame {
  std::vector<std::uint8_t> upload;
  std::vector<floor_call> calls;
};

class floor_program {
 public:
  // The order matters: GL calls need the context, and prepare looks up programs and textures by
  // their captured positions, so both must be made before the first frame is prepared. The
  // reference to f is kept, not a copy.
  explicit floor_program(const battle_frames& f) : f_(f) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("floor", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    if (!window_) throw std::runtime_error(SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) throw std::runtime_error(SDL_GetError());
    // No waiting for a screen refresh, which would otherwise show up in the swap time.
    SDL_GL_SetSwapInterval(0);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The captured pixels were stored without row padding, so they have to be read back in the
    // same way.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    make_programs();
    make_textures();
    glGenBuffers(1, &stream_);
    for (const auto& calls : f.frames) frames_.push_back(prepare(calls));
  }
  ~floor_program() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  struct timing {
    double gl_seconds, gl_cpu_seconds, swap_seconds;
    int draw_calls;
  };

  // Wraps round the captured frames: with 24 of them, frame 1199 draws number 23. At least one
  // captured frame is needed, or the remainder divides by zero.
  timing draw(std::size_t frame) {
    const floor_frame& f = frames_[frame % frames_.size()];
    timing t{};
    auto started = std::chrono::steady_clock::now();
    double started_cpu = thread_cpu_seconds();
    glBindBuffer(GL_ARRAY_BUFFER, stream_);
    // New storage under the same buffer name: the driver needn't wait for draws still using the
    // last frame's bytes, and the attribute pointers already set in the vertex arrays stay usable.
    // The buffer also has to remain bound for the calls below, since point ties an attribute to
    // whatever array buffer is bound.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.upload.size()), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(f.upload.size()),
                    f.upload.data());
    for (const floor_call& c : f.calls) t.draw_calls += issue(c);
    t.gl_cpu_seconds = thread_cpu_seconds() - started_cpu;
    auto drawn = std::chrono::steady_clock::now();
    t.gl_seconds = std::chrono::duration<double>(drawn - started).count();
    // As the game's window does after an offscreen swap, which returns at once.
    SDL_GL_SwapWindow(window_);
    glFinish();
    t.swap_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - drawn).count();
    return t;
  }
  std::size_t frames() const { return frames_.size(); }

 private:
  struct vao_state {
    GLuint vao;
    std::array<std::uint64_t, max_inputs> pointed;  // where each streamed input points now
  };

  void make_programs() {
    for (const program_record& p : f_.programs) {
      GLuint vs = compile(GL_VERTEX_SHADER, p.vertex), fs = compile(GL_FRAGMENT_SHADER, p.fragment);
      GLuint id = glCreateProgram();
      glAttachShader(id, vs);
      glAttachShader(id, fs);
      glLinkProgram(id);
      glDeleteShader(vs);
      glDeleteShader(fs);
      programs_.push_back(id);
    }
  }

  void make_textures() {
    for (const texture_record& t : f_.textures) {
      GLuint id = 0;
      glGenTextures(1, &id);
      glBindTexture(GL_TEXTURE_2D, id);
      bool glyphs = t.internal_format == GL_R8;
      for (std::size_t level = 0; level < t.levels.size(); ++level) {
        const texture_level& l = t.levels[level];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), t.internal_format, l.width,
                     l.height, 0, glyphs ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, l.pixels.data());
      }
      // Limits the texture to the levels it was given. With a single level the maximum is 0, so GL
      // doesn't look for smaller ones that were never uploaded.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                      static_cast<GLint>(t.levels.size()) - 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.min_filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.mag_filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrap_s);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrap_t);
      textures_.push_back(id);
    }
  }

  // One buffer per blob, made at first use and shared by every vertex array that reads it. It is
  // bound to the target only when new, so callers bind the returned name themselves.
  GLuint static_buffer(std::int32_t blob, GLenum target) {
    auto [it, fresh] = static_buffers_.try_emplace(blob, 0);
    if (fresh) {
      glGenBuffers(1, &it->second);
      glBindBuffer(target, it->second);
      const auto& bytes = f_.blobs[static_cast<std::size_t>(blob)];
      glBufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    }
    return it->second;
  }

  static void point(const vertex_input& v, std::uint64_t offset) {
    glVertexAttribPointer(static_cast<GLuint>(v.index), v.size, static_cast<GLenum>(v.type),
                          static_cast<GLboolean>(v.normalised), v.stride,
                          reinterpret_cast<const void*>(offset));
  }

  // One vertex array per set of static inputs, indices and streamed layouts; the streamed
  // inputs are pointed at the frame's upload when a call needs them elsewhere.
  std::size_t vao_for(const gl_call& c) {
    std::string key(reinterpret_cast<const char*>(&c.head.index_blob), sizeof c.head.index_blob);
    for (vertex_input v : c.inputs) {
      // Where a streamed input lies changes from frame to frame, so it is left out of the key.
      // Draws with the same layout at offsets 0 and 656 then share one vertex array, and issue
      // moves its pointers.
      if (v.streamed) v.offset = 0, v.blob = -1;
      key.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // The slot is the index the new entry will get, so exactly one push_back has to follow for
    // each fresh key, as it does at the end.
    auto [it, fresh] = vao_slots_.try_emplace(key, vaos_.size());
    if (!fresh) return it->second;
    vao_state s{};
    // No real offset has this value, so the first use of each streamed input always sets its
    // pointer.
    s.pointed.fill(~std::uint64_t{0});
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    for (const vertex_input& v : c.inputs) {
      auto index = static_cast<GLuint>(v.index);
      glEnableVertexAttribArray(index);
      glVertexAttribDivisor(index, static_cast<GLuint>(v.divisor));
      // Enabled and given its divisor here, but its pointer has to wait until the stream buffer is
      // bound in draw.
      if (v.streamed) continue;
      glBindBuffer(GL_ARRAY_BUFFER, static_buffer(v.blob, GL_ARRAY_BUFFER));
      point(v, v.offset);
    }
    // The element binding is stored in the vertex array, so this must come before that array is
    // unbound.
    if (c.head.index_blob >= 0)
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_buffer(c.head.index_blob, GL_ELEMENT_ARRAY_BUFFER));
    glBindVertexArray(0);
    vaos_.push_back(s);
    return it->second;
  }

  floor_frame prepare(const std::vector<gl_call>& calls) {
    floor_frame f;
    std::map<std::int32_t, std::size_t> placed;  // streamed blob -> offset in the upload
    for (const gl_call& c : calls) {
      floor_call fc;
      fc.head = c.head;
      if (c.head.what != call_kind::clear) {
        fc.program = programs_[static_cast<std::size_t>(c.head.program)];
        for (int u = 0; u < texture_units; ++u)
          fc.textures[u] =
              c.head.textures[u] < 0 ? 0 : textures_[static_cast<std::size_t>(c.head.textures[u])];
        for (const uniform_value& u : c.uniforms) {
          GLint at = glGetUniformLocation(fc.program, u.name);
          auto [slot, fresh] = uniform_slots_.try_emplace({fc.program, at}, last_words_.size());
          // Sixteen words of all ones can't be confused with an int of -1, whose other fifteen
          // words were captured as zero.
          if (fresh) last_words_.emplace_back().fill(~0u);
          fc.uniforms.push_back({at, u.type, u.words, slot->second});
        }
        fc.vao_slot = vao_for(c);
        for (vertex_input v : c.inputs) {
          if (!v.streamed) continue;
          // A blob read by several inputs or calls goes into the upload once; the later ones find
          // its offset here.
          auto [at, fresh] = placed.try_emplace(v.blob, f.upload.size());
          if (fresh) {
            const auto& bytes = f_.blobs[static_cast<std::size_t>(v.blob)];
            f.upload.insert(f.upload.end(), bytes.begin(), bytes.end());
            // Rounds up to 16 so that each blob starts aligned: 650 bytes become 656, since 665 /
            // 16 is 41 and 41 x 16 is 656. An input captured at offset 32 of a blob placed there
            // ends up at 688.
            f.upload.resize((f.upload.size() + 15) / 16 * 16);
          }
          v.offset += at->second;
          fc.streamed.push_back(v);
        }
      }
      f.calls.push_back(std::move(fc));
    }
    return f;
  }

  // The call's state where it differs from the last; returns the draw calls issued.
  int issue(const floor_call& c) {
    // Before clears as well, because the scissor box and depth mask apply to them. What GL holds
    // carries over from call to call and from frame to frame, so each comparison is with the last
    // call issued.
    set_pipeline(c.head);
    if (c.head.what == call_kind::clear) {
      const float* k = c.head.clear_colour;
      glClearColor(k[0], k[1], k[2], k[3]);
      glClear(c.head.clear_mask);
      return 0;
    }
    if (c.program != program_) glUseProgram(program_ = c.program);
    set_uniforms(c);
    for (int u = 0; u < texture_units; ++u) {
      if (c.textures[u] == bound_textures_[u]) continue;
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, bound_textures_[u] = c.textures[u]);
    }
    vao_state& v = vaos_[c.vao_slot];
    // Comes before the pointers are moved, as they are part of the bound vertex array.
    if (v.vao != vao_) glBindVertexArray(vao_ = v.vao);
    for (const vertex_input& s : c.streamed) {
      auto& pointed = v.pointed[static_cast<std::size_t>(s.index)];
      if (pointed != s.offset) point(s, pointed = s.offset);
    }
    const call_head& h = c.head;
    auto mode = static_cast<GLenum>(h.mode);
    if (h.what == call_kind::arrays) glDrawArrays(mode, h.first, h.count);
    if (h.what == call_kind::arrays_instanced)
      glDrawArraysInstanced(mode, h.first, h.count, h.instances);
    if (h.what == call_kind::elements_instanced)
      glDrawElementsInstanced(mode, h.count, GL_UNSIGNED_INT,
                              reinterpret_cast<const void*>(h.index_offset), h.instances);
    return 1;
  }

  void set_uniforms(const floor_call& c) {
    for (const floor_call::uniform& u : c.uniforms) {
      auto& words = last_words_[u.slot];
      // Uniforms belong to the program and survive a change of program, so the last value is
      // remembered per program and location, not per call.
      if (std::memcmp(words.data(), u.words, sizeof words) == 0) continue;
      std::memcpy(words.data(), u.words, sizeof words);
      const auto* f = reinterpret_cast<const GLfloat*>(u.words);
      const auto* i = reinterpret_cast<const GLint*>(u.words);
      switch (u.type) {
        case GL_FLOAT: glUniform1fv(u.location, 1, f); break;
        case GL_FLOAT_VEC2: glUniform2fv(u.location, 1, f); break;
        case GL_FLOAT_VEC3: glUniform3fv(u.location, 1, f); break;
        case GL_FLOAT_VEC4: glUniform4fv(u.location, 1, f); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, 1, GL_FALSE, f); break;
        // Takes the types uniforms_of reads as integers: int, bool and sampler2D. A float type not
        // listed above would need a case of its own.
        default: glUniform1iv(u.location, 1, i);
      }
    }
  }

  // The captured values are 0 or 1 and now starts at -1, so the first call for each capability
  // always reaches GL.
  static void set_enabled(GLenum what, GLint on, GLint& now) {
    if (on == now) return;
    on ? glEnable(what) : glDisable(what);
    now = on;
  }

  void set_pipeline(const call_head& h) {
    set_enabled(GL_BLEND, h.blend, now_.blend);
    set_enabled(GL_DEPTH_TEST, h.depth_test, now_.depth_test);
    set_enabled(GL_CULL_FACE, h.cull, now_.cull);
    set_enabled(GL_SCISSOR_TEST, h.scissor, now_.scissor);
    if (h.depth_mask != now_.depth_mask)
      glDepthMask(static_cast<GLboolean>(now_.depth_mask = h.depth_mask));
    if (std::memcmp(h.blend_func, now_.blend_func, sizeof h.blend_func) != 0) {
      std::memcpy(now_.blend_func, h.blend_func, sizeof h.blend_func);
      glBlendFuncSeparate(static_cast<GLenum>(h.blend_func[0]), static_cast<GLenum>(h.blend_func[1]),
                          static_cast<GLenum>(h.blend_func[2]), static_cast<GLenum>(h.blend_func[3]));
    }
    if (std::memcmp(h.viewport, now_.viewport, sizeof h.viewport) != 0) {
      std::memcpy(now_.viewport, h.viewport, sizeof h.viewport);
      glViewport(h.viewport[0], h.viewport[1], h.viewport[2], h.viewport[3]);
    }
    if (std::memcmp(h.scissor_box, now_.scissor_box, sizeof h.scissor_box) != 0) {
      std::memcpy(now_.scissor_box, h.scissor_box, sizeof h.scissor_box);
      glScissor(h.scissor_box[0], h.scissor_box[1], h.scissor_box[2], h.scissor_box[3]);
    }
  }

  const battle_frames& f_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::vector<GLuint> programs_, textures_;
  // Every uniform's value as last set, by program and location; never set: all ones.
  std::map<std::pair<GLuint, GLint>, std::size_t> uniform_slots_;
  std::vector<std::array<std::uint32_t, 16>> last_words_;
  std::map<std::int32_t, GLuint> static_buffers_;
  // From the bytes of a vertex set-up, as built in vao_for, to its index in vaos_.
  std::map<std::string, std::size_t> vao_slots_;
  std::vector<vao_state> vaos_;
  GLuint stream_ = 0;
  std::vector<floor_frame> frames_;
  // What GL has now; -1: not set yet, so the first call sets everything.
  call_head now_ = [] {
    call_head h;
    std::memset(&h, 0xff, sizeof h);
    return h;
  }();
  // Both start at GL's own default of 0, which also holds after prepare: vao_for unbinds each
  // array it makes and nothing there selects a program.
  GLuint program_ = 0, vao_ = 0;
  // Not 0, because make_textures leaves its last texture bound; an invalid name forces the first
  // call to bind each unit, even when it wants none.
  GLuint bound_textures_[texture_units] = {~0u, ~0u};
};

// Beside this program; scripts/bench removes it at the start of a run, so each run captures
// the game as built.
std::filesystem::path frames_file() {
  // Found through the running program's own link in /proc, so the result doesn't depend on the
  // working directory.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() /
         "render_floor_frames.bin";
}

void floor_mission_29(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::path file = frames_file();
    if (!std::filesystem::exists(file)) {
      battle_frames captured = capture_battle();
      save(file, captured);
    }
    // Loaded from the file even right after a capture, so a first run and a later one replay the
    // same data. It is declared before floor because floor keeps pointers into it.
    battle_frames frames = load(file);
    floor_program floor(frames);
    // Once through first: llvmpipe builds its pixel code at the first draw of each state.
    for (std::size_t i = 0; i < floor.frames(); ++i) floor.draw(i);
    std::vector<double> gl, gl_cpu, swap, calls;
    // Draws as many frames as render_bench does, so with 24 captured frames each is drawn 50
    // times.
    for (int i = 0; i < mission_29_window::frames; ++i) {
      floor_program::timing t = floor.draw(static_cast<std::size_t>(i));
      gl.push_back(t.gl_seconds);
      gl_cpu.push_back(t.gl_cpu_seconds);
      swap.push_back(t.swap_seconds);
      calls.push_back(t.draw_calls);
    }
    state.counters["gl_ms_median"] = median(gl) * 1e3;
    state.counters["gl_cpu_ms_median"] = median(gl_cpu) * 1e3;
    state.counters["swap_ms_median"] = median(swap) * 1e3;
    state.counters["draw_calls_max"] = *std::max_element(calls.begin(), calls.end());
    state.counters["frames_captured"] = static_cast<double>(floor.frames());
  }
}
// The time the library reports for the single iteration also covers capture, loading and warm-up;
// the counters hold the figures per frame.
BENCHMARK(floor_mission_29)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace af

BENCHMARK_MAIN();
