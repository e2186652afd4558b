/*
 * Splits each picture between a decode step for the worker and a completion step that files the
 * result; poll asks the worker to hand back before it empties the list.
 */
#include "platform/web/worker_image_decoder.h"

#include <memory>
#include <utility>

#include "platform/web/picture_decoder.h"

namespace af {

image_decoder::ticket worker_image_decoder::submit(std::string bytes,
                                                   const picture_limits& limits) {
  // Both callbacks share the result, so it outlives submit.
  auto result = std::make_shared<decoded>();
  result->id = ++last_;
  worker_.submit(
      [result, bytes = std::move(bytes), limits] {
        result->error = decode_picture(bytes, limits, result->picture);
      },
      [this, result] { finished_.push_back(std::move(*result)); });
  return result->id;
}

std::vector<image_decoder::decoded> worker_image_decoder::poll() {
  worker_.hand_back();
  return std::exchange(finished_, {});
}

std::unique_ptr<image_decoder> make_image_decoder() {
  return std::make_unique<worker_image_decoder>();
}

}  // namespace af
