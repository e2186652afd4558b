#pragma once
// One linked GLSL program and its uniforms by name.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/gl/gl_api.h"

namespace af {

class gl_program {
 public:
  // Throws gl_error with the compiler's log when a stage does not build.
  gl_program(const char* name, const char* vertex_source, const char* fragment_source);
  ~gl_program();
  gl_program(const gl_program&) = delete;
  gl_program& operator=(const gl_program&) = delete;

  void use() const { glUseProgram(id_); }
  void set(const char* uniform, const mat4& m);
  void set(const char* uniform, vec4 v);
  void set(const char* uniform, vec3 v);
  void set(const char* uniform, vec2 v);
  void set(const char* uniform, float v);
  void set(const char* uniform, int v);

 private:
  GLint location(const char* uniform);

  GLuint id_ = 0;
  // A program has a handful of uniforms: a short list beats hashing the name on every set.
  std::vector<std::pair<std::string, GLint>> locations_;
};

}  // namespace af
