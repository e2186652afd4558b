#pragma once
// Turns downloaded picture files into pixels away from the frame: a picture of a few megapixels
// takes longer to decode than a frame lasts. The caller submits the bytes and collects the
// finished pictures when its frame polls, on its own thread. The desktop decodes on a worker
// thread; a browser hands the bytes to its own asynchronous image decoding.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/generated_texture.h"
#include "platform/web/picture_header.h"

namespace af {

class image_decoder {
 public:
  using ticket = std::uint64_t;
  struct decoded {
    ticket id = 0;
    image_data picture;  // RGBA, the bottom row first
    std::string error;   // empty when the picture decoded
  };

  virtual ~image_decoder() = default;
  // Starts on the bytes and returns at once; the picture is held to the limits, header first.
  virtual ticket submit(std::string bytes, const picture_limits& limits) = 0;
  // The pictures finished since the last poll.
  virtual std::vector<decoded> poll() = 0;
};

// The build's own.
std::unique_ptr<image_decoder> make_image_decoder();

}  // namespace af
