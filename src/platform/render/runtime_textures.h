#pragma once
// Pictures made while the game runs (downloaded adverts), by name. An overlay picture names one
// like any other texture; the drawing backend uploads a name's picture again whenever it is put
// anew (its version changes). Kept for the whole run, like the caches that fill it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/generated_texture.h"

namespace af {

struct runtime_texture {
  std::shared_ptr<const image_data> image;
  std::uint64_t version = 0;
};

class runtime_textures {
 public:
  static void put(const std::string& name, std::shared_ptr<const image_data> image);
  // nullptr when no picture has that name.
  static const runtime_texture* find(std::string_view name);
  static void clear();
};

}  // namespace af
