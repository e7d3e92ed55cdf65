// Reading surfaces and the screen back: pixels as script values, parts as bitmaps, and
// PNG files in the save area. Every size is checked in 64 bits and capped at the device's
// largest texture side before anything is allocated.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class CBitmap32;
struct RValue;

// The rectangle (x, y, w, h) of an rgba8unorm surface as a new bitmap; parts outside the
// surface are transparent black. Null without a device, for an unknown surface, another
// format (with a console line) or a size that is not positive or past the device maximum.
std::unique_ptr<CBitmap32> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width,
                                                      int32_t height);
// The pixel (x, y) of the surface as surface_getpixel_ext returns it (result starts as
// the real 0). False (with its runtime error) for an unknown surface or a format with no
// pixel conversion.
bool Surface_ReadPixel(RValue* result, int32_t id, int32_t x, int32_t y);
// Saves the rectangle of an rgba8unorm surface as a PNG; who names the built-in in the
// format error ("F_SurfaceSave" / "F_SurfaceSavePart"). False when nothing was written.
bool Surface_SavePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                      const char* who);
// Saves the rectangle of the screen texture (clipped to it: negative corners move in,
// the size shrinks) as a PNG with every alpha 255; who names the built-in in the format
// error ("screen_save()" / "screen_save_part()"). False when nothing was written.
bool Screen_SavePart(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* who);
// The width and height of a script-sized rectangle, refused (false) when either is not
// positive or the area is past what a texture of the device's largest side holds.
bool Surface_SizeAllowed(int64_t width, int64_t height);
