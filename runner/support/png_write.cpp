/*
 * Turns RGBA pixels into a complete PNG in memory, then hands the bytes to the save area. The
 * encoder checks the image, compresses its rows through zlib and wraps the result in chunks
 * appended to one growing vector. An empty vector is the failure signal between encoding and
 * writing. No state is kept between calls.
 */
#include "support/png_write.h"

#include <zlib.h>

#include "code/console.h"
#include "support/load_save.h"

// Appends a 32-bit big-endian number (PNG stores every number so).
static void PutBigEndian(std::vector<uint8_t>* out, uint32_t value) {
    // The signed shift ends the loop at -8; 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// Appends one chunk: length, type, data, and the CRC-32 of type and data.
static void PutChunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
    PutBigEndian(out, static_cast<uint32_t>(size));
    // An offset, not a pointer, because the inserts below may reallocate the vector. The checksum
    // starts here, so it leaves out the length.
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (size > 0) out->insert(out->end(), data, data + size);
    const uLong crc = crc32(0L, out->data() + typeAt, static_cast<uInt>(4 + size));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// The image's rows, each after its filter byte 0 (none), compressed as one zlib stream.
static bool CompressRows(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        raw.push_back(0);
        const uint8_t* start = pixels + rowBytes * static_cast<size_t>(row);
        raw.insert(raw.end(), start, start + rowBytes);
    }
    // The worst-case size gives compress2 enough room; the call then overwrites size with the
    // bytes really used.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    out->resize(size);
    if (compress2(out->data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        return false;
    out->resize(size);
    return true;
}

std::vector<uint8_t> Png_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> png;
    if (pixels == nullptr || width <= 0 || height <= 0) return png;
    // 16384 x 16384 pixels give exactly 2^30 bytes and are refused.
    if (static_cast<int64_t>(width) * height * 4 >= kPngMaxPixelBytes) return png;
    std::vector<uint8_t> compressed;
    if (!CompressRows(pixels, width, height, &compressed)) {
        DebugConsole_Printf("[write_png_file] Error during writing bytes");
        return png;
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Filled only after compression succeeds, so the earlier returns give an empty vector.
    png.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutBigEndian(&header, static_cast<uint32_t>(width));
    PutBigEndian(&header, static_cast<uint32_t>(height));
    // 8 bits per channel, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(&png, "IHDR", header.data(), header.size());
    PutChunk(&png, "IDAT", compressed.data(), compressed.size());
    PutChunk(&png, "IEND", nullptr, 0);
    return png;
}

int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
    if (name == nullptr || name[0] == '\0') return 0;
    const std::vector<uint8_t> png = Png_EncodeRGBA(pixels, width, height);
    // Stopping here keeps a failed encode from replacing an existing file with an empty one.
    if (png.empty()) return 0;
    return LoadSave_WriteSaveFile(name, png.data(), static_cast<int64_t>(png.size())) ? 1 : 0;
}
