// Cropping a frame's transparent border before it is placed on a texture page: the page
// holds only the opaque rectangle, and the texture-page entry says where it sits inside the
// full frame.
#pragma once

#include <cstdint>

#include "datafile/chunk_texture.h"

namespace datafile {

// The smallest rectangle holding every pixel whose alpha is not 0 (pixels are 32-bit words,
// alpha in the high byte). A wholly transparent frame keeps its top-left pixel, so an entry
// never has a zero size.
struct CropRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
CropRect PageCrop_Find(const uint32_t* pixels, int32_t width, int32_t height);

// The entry of a frame of frameWidth x frameHeight whose crop was placed at (pageX, pageY)
// of texture page `page`.
TexturePageItem PageCrop_Entry(const CropRect& crop, int32_t frameWidth, int32_t frameHeight, int32_t pageX,
                               int32_t pageY, int16_t page);

}  // namespace datafile
