// The game window's icon, over SDL. The image is checked before SDL sees it: its size
// must be within kHostIconMaxSide on each side and the pixel block exactly width x height
// x 4 bytes (RGBA, 8 bits a channel, rows top to bottom, no padding); anything else is
// refused with a message and the window keeps its icon. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The largest icon side accepted, in pixels (desktop icons are at most 256).
constexpr int32_t kHostIconMaxSide = 256;

// An icon image: RGBA pixels, width x height x 4 bytes.
struct HostIconImage {
    const uint8_t* pixels = nullptr;
    size_t byteCount = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Checks an icon image; false with *error saying what is wrong.
bool HostIcon_Check(const HostIconImage& image, std::string* error);
// Gives the window the icon (SDL keeps its own copy of the pixels). False with *error when
// the image fails HostIcon_Check or there is no window.
bool HostWindow_SetIcon(const HostIconImage& image, std::string* error);
