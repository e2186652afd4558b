#pragma once
// Pictures from servers as pixels: the header check first, then the decoding.
#include <string>
#include <string_view>

#include "platform/render/generated_texture.h"
#include "platform/web/picture_header.h"

namespace af {

// The pixels as RGBA with the bottom row first. Empty when it went well; else why not.
std::string decode_picture(std::string_view bytes, const picture_limits& limits,
                           image_data& out);

}  // namespace af
