#pragma once
// A frame's streamed vertices and instances, gathered in memory while the frame is prepared and
// sent to the driver in one upload before its first draw. The buffers take the frames in turn,
// so an upload never writes storage a queued draw may still read (a software driver would first
// finish those draws); a buffer's storage is made again only when a frame needs more than it has.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl/gl_api.h"

namespace af {

class frame_stream {
 public:
  static constexpr int buffer_count = 3;
  // Every block starts on this many bytes, as vertex fetches like.
  static constexpr std::size_t block_alignment = 16;

  void make_buffers();
  void free_buffers();

  void clear() { bytes_.clear(); }
  // Puts the data after the frame's blocks so far; returns where it starts, in bytes.
  template <class T>
  std::size_t append(const std::vector<T>& data) {
    const std::size_t at = (bytes_.size() + block_alignment - 1) / block_alignment * block_alignment;
    bytes_.resize(at + data.size() * sizeof(T));
    if (!data.empty()) std::memcpy(bytes_.data() + at, data.data(), data.size() * sizeof(T));
    return at;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Sends the frame's bytes into the next buffer and leaves that one bound as GL_ARRAY_BUFFER.
  void upload();
  GLuint buffer() const { return buffers_[at_]; }

 private:
  std::vector<std::uint8_t> bytes_;
  GLuint buffers_[buffer_count] = {};
  std::size_t capacity_[buffer_count] = {};
  int at_ = 0;
};

}  // namespace af
