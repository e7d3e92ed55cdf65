// Reading back what the frame has drawn so far: rectangles and single pixels of the screen
// texture (the render target every frame is drawn into before it is presented), for
// screen_save, screen_save_part and draw_getpixel.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

struct RValue;

// Flushes the batch and reads the rectangle (x, y, w, h) of the screen texture as
// GR_Texture_ReadRect does (a zeroed w x h block with the part on the texture filled in);
// format receives the screen texture's format. Null without a device or when nothing of
// the rectangle lies on the screen texture.
std::unique_ptr<uint8_t[]> GR_D3D_ReadScreenRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format);

// One pixel of the screen texture as a script value in its format (Value_FromPixel). False
// with out the real 0 when the pixel lies outside the screen texture or cannot be read.
bool GR_D3D_GetScreenPixel(int32_t x, int32_t y, RValue* out);
