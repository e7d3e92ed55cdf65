// PNG images read from memory into 32-bit pixels (red first in memory, top row first).
//
// Every colour type and depth comes out as 4 bytes per pixel: 16-bit channels are stripped
// to 8, 1/2/4-bit grey is widened, grey becomes RGB, palettes are expanded, a transparency
// chunk becomes alpha and images without alpha get 255.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One decode: the bytes read, the library's structures, and the pixels once read.
struct PngDecoder {
    PngDecoder(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool error = false;
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    int32_t width = -1;
    int32_t height = -1;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::unique_ptr<uint32_t[]> pixels;
    std::vector<png_bytep> rows;
};

// Sets up the library and reads the image header; width and height become known.
bool PNG_ReadHeader(PngDecoder* decoder);
// The header and then every row into the decoder's pixel block (made here when absent).
bool ReadPNG(PngDecoder* decoder);
// Width and height of a PNG; -1, -1 and false when its header cannot be read.
bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height);

// Decodes through the one shared decoder. A call for the same bytes before
// PNG_ReleaseShared answers the image already held; other bytes replace it, so a caller
// never receives an earlier caller's image. With scaled set the image is halved while the
// texture global scale allows. Null (and -1 sizes) on failure. Main thread only.
const uint32_t* ReadPNG_Shared(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool scaled);
void PNG_ReleaseShared();

// The texture global scale (1, 2, 4, ...) applied to scaled PNG pages.
void Texture_SetGlobalScale(int32_t scale);
int32_t Texture_GetGlobalScale();

// 2 x 2 box-filter reduction of 32-bit pixels; the destination may be the source.
// sourcePitch is the source width in pixels.
void Bitmap_HalveBox(int32_t newWidth, int32_t newHeight, uint32_t* destination, int32_t sourcePitch,
                     int32_t sourceHeight, const uint32_t* source);
// Halves width x height pixels in place while factor is at least 2 and both sides at least 2.
void Bitmap_HalveByFactor(uint32_t* pixels, int32_t* width, int32_t* height, int32_t factor);
