/*
 * Decodes PNG data from memory through libpng into four 8-bit channels a pixel, keeps the last
 * shared result for repeated requests, and shrinks bitmaps by averaging. PNG_ReadHeader checks the
 * signature and lets SetUp fix the output layout; ReadPNG then hands libpng pointers to rows
 * inside the decoder's pixel block. A libpng error jumps back into SetUp or ReadRows, whichever is
 * running, and comes out as false.
 */
#include "image/image_png.h"

#include <atomic>

#include <csetjmp>
#include <cstring>

#include "code/console.h"
#include "image/image_limits.h"

namespace {

constexpr size_t kSignatureSize = 8;

// Copies the next bytes of the block; asking past its end is a library error.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* d = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (count > d->size - d->position) png_error(png, "read past the end of the data");
    std::memcpy(out, d->data + d->position, count);
    d->position += count;
}

// The library's messages stay quiet; its errors return to the set-up's jump point.
void Fail(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return.
    png_longjmp(png, 1);
}
void Ignore(png_structp, png_const_charp) {}

// Chooses the transforms that bring every colour type to four 8-bit channels.
void SetTransforms(png_structp png, png_infop info) {
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
    // Transparency stored in a tRNS chunk becomes real alpha; without one, an opaque 255 follows
    // the three colours. A 4-bit grey image with no tRNS thus goes from one channel to three, then
    // four.
    if (!hasAlpha && png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    } else if (!hasAlpha) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
}

// The library part of the set-up; only plain locals live across the jump point.
bool SetUp(PngDecoder* d) {
    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, Fail, Ignore);
    if (d->png == nullptr) return false;
    d->info = png_create_info_struct(d->png);
    d->endInfo = png_create_info_struct(d->png);
    if (d->info == nullptr || d->endInfo == nullptr) return false;
    // An error in the calls below comes back here with a non-zero value. What was created so far
    // stays in d, for its destructor to free.
    if (setjmp(png_jmpbuf(d->png))) return false;
    // The limits must be set before png_read_info, which parses the header and allocates for
    // chunks.
    png_set_user_limits(d->png, kImageMaxSide, kImageMaxSide);
    png_set_chunk_malloc_max(d->png, 64u << 20);
    png_set_read_fn(d->png, d, ReadFromMemory);
    // PNG_ReadHeader has already compared the signature. The read position and libpng's count of
    // consumed bytes must agree, or chunk parsing would start at the wrong byte.
    d->position = kSignatureSize;
    png_set_sig_bytes(d->png, kSignatureSize);
    png_read_info(d->png, d->info);
    SetTransforms(d->png, d->info);
    png_read_update_info(d->png, d->info);
    const png_uint_32 w = png_get_image_width(d->png, d->info);
    const png_uint_32 h = png_get_image_height(d->png, d->info);
    // After the update, the row size is that of the transformed output: 100 pixels must give 400
    // bytes, the spacing ReadPNG uses for its row pointers.
    if (!Image_SizeAllowed(w, h) || png_get_rowbytes(d->png, d->info) != size_t(w) * 4u) return false;
    d->width = static_cast<int32_t>(w);
    d->height = static_cast<int32_t>(h);
    return true;
}

bool ReadRows(PngDecoder* d) {
    // SetUp has returned, so its jump point is no longer valid and a new one is needed before
    // calling libpng again.
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_read_image(d->png, d->rows.data());
    return true;
}

// width and height are the sizes after any halving; the decoder keeps those of the file.
struct SharedPng {
    std::unique_ptr<PngDecoder> decoder;
    int32_t width = -1;
    int32_t height = -1;
    bool scaled = false;
};

SharedPng& Shared() {
    static SharedPng shared;
    return shared;
}

// Read by page decode jobs on worker threads.
std::atomic<int32_t> g_globalScale{1};

}  // namespace

PngDecoder::~PngDecoder() {
    if (png != nullptr) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
}

bool PNG_ReadHeader(PngDecoder* d) {
    if (d->data == nullptr || d->size < kSignatureSize || png_sig_cmp(d->data, 0, kSignatureSize) != 0) {
        DebugConsole_Printf("Not a PNG\n");
        d->error = true;
        return false;
    }
    if (!SetUp(d)) {
        d->error = true;
        d->width = d->height = -1;
        DebugConsole_Printf("ReadPNG :: a PNG error occured\n");
        return false;
    }
    return true;
}

bool ReadPNG(PngDecoder* d) {
    if (!PNG_ReadHeader(d)) return false;
    const size_t count = size_t(d->width) * size_t(d->height);
    // A block already present is decoded into as it is, so it must hold width x height pixels.
    if (d->pixels == nullptr) d->pixels.reset(new uint32_t[count]);
    d->rows.resize(size_t(d->height));
    for (int32_t y = 0; y < d->height; ++y)
        d->rows[size_t(y)] = reinterpret_cast<png_bytep>(d->pixels.get() + size_t(y) * size_t(d->width));
    if (!ReadRows(d)) {
        d->error = true;
        DebugConsole_Printf("ReadPNG :: a PNG error occured\n");
        return false;
    }
    return true;
}

bool PNG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    PngDecoder decoder(data, size);
    const bool ok = PNG_ReadHeader(&decoder);
    *width = ok ? decoder.width : -1;
    *height = ok ? decoder.height : -1;
    return ok;
}

const uint32_t* ReadPNG_Shared(const uint8_t* data, size_t size, int32_t* width, int32_t* height,
                               bool scaled) {
    SharedPng& shared = Shared();
    // The match is on address, size and scaled, not on content or the current global scale. After
    // changing either, call PNG_ReleaseShared to force a new decode.
    const bool same = shared.decoder != nullptr && shared.decoder->data == data &&
                      shared.decoder->size == size && shared.scaled == scaled;
    if (!same) {
        // Frees the old image before decoding the next, so pointers returned earlier become
        // invalid, and a failed decode leaves nothing shared.
        PNG_ReleaseShared();
        auto decoder = std::make_unique<PngDecoder>(data, size);
        if (!ReadPNG(decoder.get())) {
            *width = *height = -1;
            return nullptr;
        }
        shared.width = decoder->width;
        shared.height = decoder->height;
        if (scaled)
            Bitmap_HalveByFactor(decoder->pixels.get(), &shared.width, &shared.height, g_globalScale.load());
        shared.scaled = scaled;
        shared.decoder = std::move(decoder);
    }
    *width = shared.width;
    *height = shared.height;
    return shared.decoder->pixels.get();
}

void PNG_ReleaseShared() {
    Shared().decoder.reset();
    Shared().width = Shared().height = -1;
}

void Texture_SetGlobalScale(int32_t scale) {
    g_globalScale = scale < 1 ? 1 : scale;
}
int32_t Texture_GetGlobalScale() {
    return g_globalScale.load();
}

void Bitmap_HalveBox(int32_t newWidth, int32_t newHeight, uint32_t* destination, int32_t sourcePitch,
                     int32_t sourceHeight, const uint32_t* source) {
    if (newWidth <= 0 || newHeight <= 0) return;
    // Steps are 16.16 fixed point: 5 rows into 2 gives 2.5, so sampling starts at rows 0 and 2.
    // Source sides must stay below 32768 for the product to fit 32 bits.
    const int32_t yStep = (sourceHeight * 65536) / newHeight;
    const int32_t xStep = (sourcePitch * 65536) / newWidth;
    int32_t yFixed = 0;
    for (int32_t i = 0; i < newHeight; ++i, yFixed += yStep) {
        const int32_t row = yFixed >> 16;
        // At the last row or column the neighbour is the pixel itself, which keeps reads inside
        // the source.
        const int32_t below = row + 1 < sourceHeight ? row + 1 : row;
        int32_t xFixed = 0;
        for (int32_t j = 0; j < newWidth; ++j, xFixed += xStep) {
            const int32_t col = xFixed >> 16;
            const int32_t right = col + 1 < sourcePitch ? col + 1 : col;
            const uint32_t p[4] = {
                source[size_t(row) * sourcePitch + col], source[size_t(row) * sourcePitch + right],
                source[size_t(below) * sourcePitch + col], source[size_t(below) * sourcePitch + right]};
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Channels are averaged separately and rounded down: 255, 255, 255 and 254 give
                // 254.
                uint32_t sum = 0;
                for (uint32_t v : p) sum += (v >> shift) & 0xFFu;
                out |= (sum / 4u) << shift;
            }
            destination[size_t(j) + size_t(i) * size_t(newWidth)] = out;
        }
    }
}

void Bitmap_HalveByFactor(uint32_t* pixels, int32_t* width, int32_t* height, int32_t factor) {
    // The factor is halved each round, so 4 shrinks twice and 3 once. A side below 2 stops it
    // early: 100 x 3 with factor 8 ends at 50 x 1.
    while (factor >= 2 && *width >= 2 && *height >= 2) {
        const int32_t w = *width / 2, h = *height / 2;
        // Working in place is possible because each output pixel lands at or before the first
        // source pixel it reads, behind those still needed.
        Bitmap_HalveBox(w, h, pixels, *width, *height, pixels);
        *width = w;
        *height = h;
        factor /= 2;
    }
}
