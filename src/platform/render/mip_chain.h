#pragma once
// The smaller pictures a texture is sampled from when drawn small: each half the one before
// (rounded down, at least 1 pixel) down to 1 x 1, every pixel the mean of the 2 x 2 pixels it
// covers (of the 2 or 1 a side 1 pixel thick has). Made here and uploaded level by level because
// a driver that makes them itself draws into the texture, and a software one then finishes every
// draw queued so far whenever that texture is bound again, in the middle of a frame.
#include <vector>

#include "platform/render/generated_texture.h"

namespace af {

// The levels below `base`, largest first; none for a 1 x 1 or empty picture.
std::vector<image_data> mip_chain(const image_data& base);

}  // namespace af
