// PNG files read back with libpng for the tests of what the runner writes: size and 8-bit
// RGBA pixels (0xAABBGGRR words, rows from the top).
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

struct PngImage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The image at path; empty (0 x 0) when libpng cannot read it.
inline PngImage ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngImage out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return PngImage{};
    out.width = image.width;
    out.height = image.height;
    return out;
}
