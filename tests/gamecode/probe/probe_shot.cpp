/*
 * Saves the current screen as a PNG and examines saved PNGs by pixel. Writing goes from the
 * device's screen texture through a read-back buffer to the encoder and then the file. Both
 * readers decode the whole image again on each call through DecodePng, and turn the decoder's
 * words into 0xRRGGBBAA with Rgba before returning or comparing them. Failures come back as false
 * with a message in *error.
 */
#include "probe_shot.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_screen_read.h"
#include "image/image_png.h"
#include "support/png_write.h"

bool ProbeShot_Write(const std::string& path, int32_t* width, int32_t* height, std::string* error) {
    const DeviceTexture* screen = GR_D3D_ScreenTexture();
    if (screen == nullptr) {
        *error = "no graphics device: no frame to shoot";
        return false;
    }
    const int32_t w = screen->width, h = screen->height;
    int32_t format = 0;
    std::unique_ptr<uint8_t[]> pixels = GR_D3D_ReadScreenRect(0, 0, w, h, &format);
    // The alpha loop and the encoder below both take four bytes per pixel in red, green, blue,
    // alpha order, so another surface format is refused here.
    if (pixels == nullptr || format != SURFACE_RGBA8UNORM) {
        *error = "the screen could not be read back as 8-bit RGBA";
        return false;
    }
    // The window shows no transparency: the picture is opaque whatever the frame's alpha.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) pixels[i * 4 + 3] = 255;
    const std::vector<uint8_t> png = Png_EncodeRGBA(pixels.get(), w, h);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes what is still buffered, so a late write error shows in the stream state
    // tested next.
    out.close();
    if (png.empty() || !out) {
        *error = "could not write \"" + path + "\"";
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

namespace {

// The decoder's word as 0xRRGGBBAA (its words hold red in their lowest byte).
uint32_t Rgba(uint32_t word) {
    // Reverses the byte order: 0x44332211, with red 0x11 in its lowest byte, becomes 0x11223344.
    return (word & 0xFFu) << 24 | ((word >> 8) & 0xFFu) << 16 | ((word >> 16) & 0xFFu) << 8 | word >> 24;
}

// Reads the PNG at path into bytes (which the decoder reads from, so they outlive it) and
// decodes it; null with *error when it cannot.
std::unique_ptr<PngDecoder> DecodePng(const std::string& path, std::vector<uint8_t>& bytes,
                                      std::string* error) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // A failed open sets the fail bit without the end-of-file bit and is reported here. An empty
    // file gets past this and is caught by the bytes.empty() test.
    if (!in.good() && !in.eof()) {
        *error = "could not read \"" + path + "\"";
        return nullptr;
    }
    auto decoder = std::make_unique<PngDecoder>(bytes.data(), bytes.size());
    if (bytes.empty() || !ReadPNG(decoder.get()) || decoder->pixels == nullptr) {
        *error = "\"" + path + "\" is not a PNG image";
        return nullptr;
    }
    return decoder;
}

}  // namespace

bool ProbeShot_ReadPixel(const std::string& path, int32_t x, int32_t y, uint32_t* rgba, std::string* error) {
    std::vector<uint8_t> bytes;
    const std::unique_ptr<PngDecoder> decoder = DecodePng(path, bytes, error);
    if (decoder == nullptr) return false;
    if (x < 0 || y < 0 || x >= decoder->width || y >= decoder->height) {
        *error = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                 std::to_string(decoder->width) + " x " + std::to_string(decoder->height) + " image";
        return false;
    }
    *rgba = Rgba(decoder->pixels[size_t(y) * size_t(decoder->width) + size_t(x)]);
    return true;
}

// Counts exact matches, alpha included, in a square around the centre, not a circle. Both edges
// belong to it: in an image 10 wide, radius 2 covers columns 3 to 7. The square is clipped to the
// image, so a large radius counts over the whole picture.
bool ProbeShot_CountNearCentre(const std::string& path, int32_t radius, uint32_t rgba, int64_t* count,
                               std::string* error) {
    if (radius < 0) {
        *error = "the radius " + std::to_string(radius) + " is negative";
        return false;
    }
    std::vector<uint8_t> bytes;
    const std::unique_ptr<PngDecoder> decoder = DecodePng(path, bytes, error);
    if (decoder == nullptr) return false;
    // Widened to 64 bits so that adding a radius near the int32 limit cannot overflow before the
    // clipping.
    const int64_t w = decoder->width, h = decoder->height;
    const int64_t x0 = std::max<int64_t>(0, w / 2 - radius), x1 = std::min<int64_t>(w - 1, w / 2 + radius);
    const int64_t y0 = std::max<int64_t>(0, h / 2 - radius), y1 = std::min<int64_t>(h - 1, h / 2 + radius);
    *count = 0;
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
            if (Rgba(decoder->pixels[size_t(y) * size_t(w) + size_t(x)]) == rgba) ++*count;
    return true;
}
