#include "platform/gl/frame_stream.h"

#include <bit>

namespace af {

void frame_stream::make_buffers() { glGenBuffers(buffer_count, buffers_); }

void frame_stream::free_buffers() { glDeleteBuffers(buffer_count, buffers_); }

void frame_stream::upload() {
  at_ = (at_ + 1) % buffer_count;
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[at_]);
  const std::size_t size = bytes_.size();
  if (size == 0) return;
  if (size > capacity_[at_]) {
    // Room to grow, so a battle that fills up does not make new storage frame after frame.
    capacity_[at_] = std::bit_ceil(size);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_[at_]), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), bytes_.data());
}

}  // namespace af
