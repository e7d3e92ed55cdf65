// Screenshots of the probe: the frame as the present shows it, written as a PNG, and one
// pixel of such a PNG, or the pixels of a colour around its centre, read back for the checks.
#pragma once

#include <cstdint>
#include <string>

// Writes the screen texture (the frame the tick drew, which the present copies to the
// window; the virtual keys and the debug overlay are drawn onto it later in the frame and are
// not in it) to path as an RGBA PNG with every alpha 255, as screen_save does; *width and
// *height get its size. False with *error without a graphics device, for a screen format
// other than 8-bit RGBA, or when the file cannot be written.
bool ProbeShot_Write(const std::string& path, int32_t* width, int32_t* height, std::string* error);

// The pixel (x, y) of the PNG at path as 0xRRGGBBAA. False with *error when the file
// cannot be read or decoded, or the pixel lies outside the image.
bool ProbeShot_ReadPixel(const std::string& path, int32_t x, int32_t y, uint32_t* rgba, std::string* error);

// The number of pixels of colour rgba (0xRRGGBBAA) in the square of side 2 * radius + 1
// around the centre (width / 2, height / 2) of the PNG at path, cut to the image: what a
// picture centred on the window shows, whatever the window's size. False with *error when
// the file cannot be read or decoded, or the radius is negative.
bool ProbeShot_CountNearCentre(const std::string& path, int32_t radius, uint32_t rgba, int64_t* count,
                               std::string* error);
