// The GL calls the renderer makes, counted by standing in libepoxy's function pointers: what a
// software driver would wait on in the middle of a frame must not be among them.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "e2e/run_binary.h"
#include "platform/desktop/desktop_backend.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_label.h"
#include "test_world.h"
#include "under_ci.h"

namespace af {
namespace {

// Counts the calls through one of epoxy's pointers. Until the first call the pointer holds
// epoxy's resolver, which writes the real function over the pointer only while the pointer
// still holds the resolver: so the hook puts it back for the call and takes what is there after.
template <auto* slot, class F = std::remove_pointer_t<std::remove_reference_t<decltype(*slot)>>>
struct gl_counter;

template <auto* slot, class R, class... A>
struct gl_counter<slot, R(A...)> {
  static inline R (*real)(A...) = nullptr;
  static inline int calls = 0;
  static inline std::function<void(A...)> also;

  static R hook(A... a) {
    ++calls;
    if (also) also(a...);
    struct hook_again {
      ~hook_again() {
        real = *slot;
        *slot = &hook;
      }
    } after;
    *slot = real;
    return real(a...);
  }
  static void install() {
    calls = 0;
    real = *slot;
    *slot = &hook;
  }
  static void remove() {
    if (*slot == &hook) *slot = real;
    also = nullptr;
  }
};

using generate_mipmap = gl_counter<&epoxy_glGenerateMipmap>;
using tex_image = gl_counter<&epoxy_glTexImage2D>;
using tex_sub_image = gl_counter<&epoxy_glTexSubImage2D>;
using draw_arrays = gl_counter<&epoxy_glDrawArrays>;
using draw_arrays_instanced = gl_counter<&epoxy_glDrawArraysInstanced>;
using draw_elements_instanced = gl_counter<&epoxy_glDrawElementsInstanced>;
using bind_buffer = gl_counter<&epoxy_glBindBuffer>;
using buffer_data = gl_counter<&epoxy_glBufferData>;
using buffer_sub_data = gl_counter<&epoxy_glBufferSubData>;
// What makes a driver finish the frame's queued work, or asks it for an answer.
using get_integer = gl_counter<&epoxy_glGetIntegerv>;
using get_float = gl_counter<&epoxy_glGetFloatv>;
using get_boolean = gl_counter<&epoxy_glGetBooleanv>;
using get_error = gl_counter<&epoxy_glGetError>;
using get_uniform_location = gl_counter<&epoxy_glGetUniformLocation>;
using read_pixels = gl_counter<&epoxy_glReadPixels>;
using fence_sync = gl_counter<&epoxy_glFenceSync>;
using client_wait_sync = gl_counter<&epoxy_glClientWaitSync>;
using map_buffer_range = gl_counter<&epoxy_glMapBufferRange>;

template <class... C>
struct counters {
  static void install() { (C::install(), ...); }
  static void remove() { (C::remove(), ...); }
};
using picture_calls = counters<generate_mipmap, tex_image>;
using stream_calls = counters<bind_buffer, buffer_data, buffer_sub_data>;
using draw_calls =
    counters<tex_image, tex_sub_image, draw_arrays, draw_arrays_instanced, draw_elements_instanced>;
using waiting_calls = counters<get_integer, get_float, get_boolean, get_error, get_uniform_location,
                               read_pixels, fence_sync, client_wait_sync, map_buffer_range>;

class gl_frame_calls_test : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    w().log.capture = true;
    auto* env = w().create_object("environment")->add_component<render_settings>();
    env->fog_colour = {0.6f, 0.7f, 0.8f, 1};
    scene_object* eye = w().create_object("eye");
    eye->set_tag(camera::main_tag);
    eye->add_component<camera>()->far_clip = 3000;
    // A textured box, smoke and glow in front of it, a picture and a label over it all.
    scene_object* b = w().create_object("box");
    b->set_position({0, 0, 30});
    b->set_local_scale(vec3(6));
    b->add_component<renderer>()->texture = "noise";
    scene_object* puff = w().create_object("puff");
    puff->set_position({0, 0, 20});
    puff->add_component<particle_emitter>()->min_emission = 200;
    auto* picture = w().create_object("picture")->add_component<ui_image>();
    picture->rect = {100, 100, 120, 60};
    picture->texture = "smoke";
    label = w().create_object("label")->add_component<ui_label>();
    label->text = "SCORE 120";
    label->position = {640, 600};
    label->font_size = 32;
  }
  void TearDown() override {
    picture_calls::remove();
    stream_calls::remove();
    waiting_calls::remove();
    draw_calls::remove();
  }
  world& w() { return tw.w; }
  bool open_window() {
    desktop_options o;
    o.window.pace = false;
    try {
      attach_desktop(w(), o);
    } catch (const desktop_error& e) {
      if (under_ci()) ADD_FAILURE() << e.what();
      return false;
    }
    return true;
  }

  test_world tw;
  ui_label* label = nullptr;
};

TEST_F(gl_frame_calls_test,
       pictures_come_with_their_smaller_levels_and_none_is_drawn_by_the_driver) {
  if (!open_window()) GTEST_SKIP() << "no OpenGL context";
  picture_calls::install();
  // The first frame makes the scene's pictures.
  w().step(0.02);
  EXPECT_EQ(generate_mipmap::calls, 0) << "the driver draws each level into the texture";
  EXPECT_GT(tex_image::calls, 2) << "a picture's levels are each uploaded";
}

TEST_F(gl_frame_calls_test, a_frame_asks_the_driver_nothing_and_streams_its_data_in_one_upload) {
  if (!open_window()) GTEST_SKIP() << "no OpenGL context";
  // The first frame makes the scene's pictures, meshes and programs' uniform places.
  w().step(0.02);
  stream_calls::install();
  waiting_calls::install();
  GLuint bound = 0;
  std::map<GLuint, int> fills;
  bind_buffer::also = [&](GLenum target, GLuint b) {
    if (target == GL_ARRAY_BUFFER) bound = b;
  };
  // Data given to a buffer: its storage made with contents, or written into.
  buffer_data::also = [&](GLenum target, GLsizeiptr, const void* data, GLenum) {
    if (target == GL_ARRAY_BUFFER && data) ++fills[bound];
  };
  buffer_sub_data::also = [&](GLenum target, GLintptr, GLsizeiptr, const void*) {
    if (target == GL_ARRAY_BUFFER) ++fills[bound];
  };
  std::set<GLuint> used;
  for (int frame = 1; frame <= 5; ++frame) {
    fills.clear();
    w().step(0.02);
    // Instances, particles and the overlay: one upload.
    ASSERT_EQ(fills.size(), 1u) << "frame " << frame;
    EXPECT_EQ(fills.begin()->second, 1) << "filled again in frame " << frame;
    used.insert(fills.begin()->first);
  }
  EXPECT_GE(used.size(), 2u) << "a frame writes the buffer the frame before may still draw from";
  EXPECT_EQ(get_integer::calls + get_float::calls + get_boolean::calls, 0);
  EXPECT_EQ(get_error::calls, 0);
  EXPECT_EQ(get_uniform_location::calls, 0);
  EXPECT_EQ(read_pixels::calls, 0);
  EXPECT_EQ(fence_sync::calls + client_wait_sync::calls, 0);
  EXPECT_EQ(map_buffer_range::calls, 0);
}

TEST_F(gl_frame_calls_test, new_glyphs_reach_the_atlas_before_anything_draws_from_it) {
  scene_object* sign_object = w().create_object("sign");
  sign_object->set_position({0, 2, 15});
  auto* sign = sign_object->add_component<text_mesh>();
  sign->text = "ALPHA";
  sign->character_size = 2;
  if (!open_window()) GTEST_SKIP() << "no OpenGL context";
  w().step(0.02);
  // Characters not seen yet, in the scene and over it: the atlas is written this frame.
  sign->text = "BRAVO";
  label->text = "KILLS 7/9";
  draw_calls::install();
  // Draws issued before the frame's last texture write.
  int draws_before_a_write = -1;
  int writes = 0;
  auto last_write = [&] {
    ++writes;
    draws_before_a_write =
        draw_arrays::calls + draw_arrays_instanced::calls + draw_elements_instanced::calls;
  };
  tex_sub_image::also = [&](GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                            const void*) { last_write(); };
  tex_image::also = [&](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                        const void*) { last_write(); };
  w().step(0.02);
  EXPECT_GT(writes, 0) << "the new glyphs were uploaded";
  EXPECT_EQ(draws_before_a_write, 0) << "the atlas was written after draws that sample it";
}

}  // namespace
}  // namespace af
