/*
 * Checks the PNG encoder by taking its output apart again and comparing it with scan lines built
 * from the source pixels. ReadChunks splits the bytes and verifies their framing, and Inflate
 * unpacks the image data with zlib. The other tests cover input that must be refused and writing
 * to disk, for which the save directory is pointed at a temporary folder and reset at the end.
 */
#include "support/png_write.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/load_save.h"

namespace png_write_test {

namespace fs = std::filesystem;

namespace {

// One chunk of a PNG file as read back.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Reads four bytes, which must exist. Each byte is widened before shifting, since 0x80 or more
// shifted by 24 would not fit a signed int.
uint32_t BigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Splits a PNG into its chunks, checking the signature, every length and every CRC.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(png.size(), 8u);
    // The size is tested first so that the comparison cannot read past a short buffer.
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. An IHDR with 13 data
    // bytes therefore moves the position from 8 to 33.
    while (at + 12 <= png.size()) {
        const uint32_t length = BigEndian(&png[at]);
        // A length reaching past the end stops the loop, and the final position check then reports
        // the leftover bytes.
        if (at + 12 + length > png.size()) break;
        Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                    std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
        // The CRC covers the type and the data but not the length field, so it starts at offset 4
        // and spans 4 + length bytes.
        const uint32_t crc = static_cast<uint32_t>(crc32(0L, &png[at + 4], 4 + length));
        EXPECT_EQ(BigEndian(&png[at + 8 + length]), crc) << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last whole chunk";
    return chunks;
}

// The raw scan lines: each row's filter byte, then its pixels.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& compressed, size_t expected) {
    // The 16 spare bytes let slightly overlong data unpack, so it shows up as a mismatch in the
    // caller's comparison.
    std::vector<uint8_t> raw(expected + 16);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, compressed.data(), compressed.size()), Z_OK);
    raw.resize(size);
    return raw;
}

TEST(PngWrite, EncodesRgbaRowsUnfiltered) {
    const int32_t width = 3, height = 2;
    std::vector<uint8_t> pixels(width * height * 4);
    // The 24 bytes run from 1 to 254 without repeating, so a swapped channel, pixel or row changes
    // the result.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11 + 1);
    const std::vector<Chunk> chunks = ReadChunks(Png_EncodeRGBA(pixels.data(), width, height));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 3 and height 2 as big-endian words, then 8 bits per channel and colour type 6, which
    // is RGBA.
    EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    // Row i starts at pixels + i x width x 4, after its filter byte 0.
    std::vector<uint8_t> expected;
    for (int row = 0; row < height; ++row) {
        expected.push_back(0);
        expected.insert(expected.end(), pixels.begin() + row * width * 4,
                        pixels.begin() + (row + 1) * width * 4);
    }
    // Two rows of 1 + 3 x 4 bytes make 26 bytes in all.
    EXPECT_EQ(Inflate(chunks[1].data, expected.size()), expected);
}

TEST(PngWrite, RefusesImagesThatCannotBeEncoded) {
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const struct {
        const uint8_t* pixels;
        int32_t width, height;
    } cases[] = {
        {nullptr, 1, 1}, {pixel, 0, 1},         {pixel, 1, 0}, {pixel, -1, 1},
        {pixel, 1, -5},  {pixel, 65536, 65536},  // past the size cap: refused before anything is read
    };
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a size check on a 32-bit product
    // would miss it.
    for (const auto& c : cases) EXPECT_TRUE(Png_EncodeRGBA(c.pixels, c.width, c.height).empty()) << c.width;
}

TEST(PngWrite, WritesIntoTheSaveAreaOnly) {
    const fs::path save = fs::temp_directory_path() / "runner_png_write_test";
    // Leftovers of an interrupted run are removed first, or an old file could satisfy the checks.
    fs::remove_all(save);
    fs::create_directories(save);
    LoadSave_SetSaveDirectory(save.string().c_str());
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0};

    EXPECT_EQ(write_png_file("shots/one.png", pixels, 2, 2), 1);  // its folder is made
    std::ifstream in(save / "shots" / "one.png", std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, Png_EncodeRGBA(pixels, 2, 2));

    EXPECT_EQ(write_png_file("../escape.png", pixels, 2, 2), 0);
    EXPECT_FALSE(fs::exists(save.parent_path() / "escape.png"));
    EXPECT_EQ(write_png_file("", pixels, 2, 2), 0);
    EXPECT_EQ(write_png_file(nullptr, pixels, 2, 2), 0);
    // Missing pixels must be noticed before the file is created, as the next check shows.
    EXPECT_EQ(write_png_file("none.png", nullptr, 2, 2), 0);
    EXPECT_FALSE(fs::exists(save / "none.png"));

    LoadSave_Reset();
    fs::remove_all(save);
}

}  // namespace

}  // namespace png_write_test
