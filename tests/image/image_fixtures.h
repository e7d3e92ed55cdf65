// Small images written in memory with the libraries themselves, for the decoder tests and
// the fuzz seeds: PNG of any colour type and depth, JPEG grey/RGB/CMYK, GIF with a global
// colour table and an optional transparent index.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// A PNG of the given colour type and depth; rows holds the packed row bytes. palette and
// trns are used for palette images (trns may be empty).
inline std::vector<uint8_t> Fixture_Png(int width, int height, int colourType, int depth,
                                        const std::vector<std::vector<uint8_t>>& rows,
                                        const std::vector<png_color>& palette = {},
                                        const std::vector<uint8_t>& trns = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    for (const auto& row : rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGBA PNG of 32-bit pixels (red in the low byte).
inline std::vector<uint8_t> Fixture_PngRgba(int width, int height, const std::vector<uint32_t>& pixels) {
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t(width) * 4));
    for (int y = 0; y < height; ++y)
        std::memcpy(rows[y].data(), &pixels[size_t(y) * width], size_t(width) * 4);
    return Fixture_Png(width, height, PNG_COLOR_TYPE_RGBA, 8, rows);
}

// A JPEG of 1, 3 or 4 components; samples holds width x height x components bytes.
// progressive: the library's usual progressive scans instead of one.
inline std::vector<uint8_t> Fixture_Jpeg(int width, int height, int components,
                                         const std::vector<uint8_t>& samples, int quality = 100,
                                         bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[size_t(c.next_scanline) * width * components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A one-frame GIF over a width x height screen with a global colour table; the frame may
// carry its own (larger) table, and transparent >= 0 writes a graphics-control block.
inline std::vector<uint8_t> Fixture_Gif(int width, int height, const std::vector<GifColorType>& colours,
                                        const std::vector<uint8_t>& raster, int transparent = -1,
                                        const std::vector<GifColorType>& frameColours = {},
                                        bool withImage = true) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* o = static_cast<std::vector<uint8_t>*>(g->UserData);
            o->insert(o->end(), data, data + n);
            return n;
        },
        &error);
    ColorMapObject* global = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    ColorMapObject* local =
        frameColours.empty() ? nullptr
                             : GifMakeMapObject(static_cast<int>(frameColours.size()), frameColours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, global);
    if (transparent >= 0) {
        GifByteType block[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    }
    if (withImage) {
        EGifPutImageDesc(gif, 0, 0, width, height, false, local);
        std::vector<GifPixelType> line(raster.begin(), raster.end());
        for (int y = 0; y < height; ++y) EGifPutLine(gif, line.data() + size_t(y) * width, width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    if (local != nullptr) GifFreeMapObject(local);
    return out;
}
