/*
 * Builds a GLSL program from two shader sources and sets its uniforms by name. The constructor
 * compiles both stages, links them and throws the driver's log on failure; location() asks the
 * driver for a name once and remembers the answer. The setters write to the program in use, so
 * use() must come first.
 */
#include "platform/gl/gl_program.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/gl/gl_context.h"

namespace af {

namespace {
GLuint compile(const char* name, GLenum stage, const char* source) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw gl_error(std::string("shader ") + name + " does not compile: " + log);
  }
  return s;
}
}  // namespace

gl_program::gl_program(const char* name, const char* vertex_source, const char* fragment_source) {
  GLuint vs = compile(name, GL_VERTEX_SHADER, vertex_source);
  GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment_source);
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // An attached shader marked for deletion lives on until its program is deleted, so the program
  // alone keeps the two.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    // The destructor does not run when the constructor throws, so the program is freed here.
    glDeleteProgram(id_);
    throw gl_error(std::string("shader ") + name + " does not link: " + log);
  }
}

gl_program::~gl_program() { glDeleteProgram(id_); }

GLint gl_program::location(const char* uniform) {
  for (const auto& [name, at] : locations_)
    if (name == uniform) return at;
  GLint l = glGetUniformLocation(id_, uniform);
  // A name the program lacks is kept as -1, which the glUniform calls ignore.
  locations_.emplace_back(uniform, l);
  return l;
}

void gl_program::set(const char* u, const mat4& m) {
  glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}
void gl_program::set(const char* u, vec4 v) { glUniform4f(location(u), v.x, v.y, v.z, v.w); }
void gl_program::set(const char* u, vec3 v) { glUniform3f(location(u), v.x, v.y, v.z); }
void gl_program::set(const char* u, vec2 v) { glUniform2f(location(u), v.x, v.y); }
void gl_program::set(const char* u, float v) { glUniform1f(location(u), v); }
void gl_program::set(const char* u, int v) { glUniform1i(location(u), v); }

}  // namespace af
