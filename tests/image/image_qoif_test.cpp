#include "image/image_qoif.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstring>
#include <vector>

#include "datafile/page_encoder.h"

namespace image_qoif_test {

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A "fioq" image of the given size with the operation bytes after its header.
std::vector<uint8_t> Qoif(uint16_t w, uint16_t h, std::vector<uint8_t> ops) {
    std::vector<uint8_t> out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

std::vector<uint32_t> Decode(const std::vector<uint8_t>& image) {
    int32_t w = 0, h = 0;
    auto pixels = Image_DecodeQoif(image.data(), image.size(), &w, &h);
    if (pixels == nullptr) return {};
    return std::vector<uint32_t>(pixels.get(), pixels.get() + size_t(w) * size_t(h));
}

struct OpCase {
    const char* name;
    uint16_t width;
    std::vector<uint8_t> ops;
    std::vector<uint32_t> expected;
};

TEST(ImageQoif, OperationsProduceTheirPixels) {
    const uint32_t white = Rgba(255, 255, 255, 255);
    const OpCase cases[] = {
        {"short run of the start pixel", 1, {0x40}, {Rgba(0, 0, 0, 255)}},
        {"index right after the start reads zero", 1, {0x05}, {0}},
        {"small difference -1 on rgb wraps", 1, {0xBF}, {white}},
        {"small difference stores into index 0", 2, {0xBF, 0x00}, {white, white}},
        {"literal alpha only is stored in the index", 3, {0xF1, 0x80, 0xFF, 1, 2, 3, 4, 0x00},
         {Rgba(0, 0, 0, 128), Rgba(1, 2, 3, 4), Rgba(0, 0, 0, 128)}},
        {"large difference E8 00 00 subtracts 16 from red", 1, {0xE8, 0x00, 0x00}, {Rgba(240, 0, 0, 255)}},
        {"medium difference +15 red, -8 green, +7 blue", 1, {0xCF, 0x87}, {Rgba(15, 248, 7, 255)}},
        {"literal rgba", 1, {0xFF, 1, 2, 3, 4}, {Rgba(1, 2, 3, 4)}},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t height = static_cast<uint16_t>(c.expected.size() / c.width);
        EXPECT_EQ(Decode(Qoif(c.width, height, c.ops)), c.expected);
    }
}

TEST(ImageQoif, LongRunFillsItsFullLength) {
    // 0x7F 0xFF emits 8224 pixels; 8224 = 32 x 257.
    const std::vector<uint32_t> pixels = Decode(Qoif(32, 257, {0x7F, 0xFF}));
    ASSERT_EQ(pixels.size(), 8224u);
    for (uint32_t p : pixels) ASSERT_EQ(p, Rgba(0, 0, 0, 255));
}

TEST(ImageQoif, HostileStreamsAreRefused) {
    std::vector<uint8_t> packed = PageEncoder_PackedQoif(std::vector<uint32_t>(4, 7).data(), 2, 2);
    std::vector<uint8_t> disagreeing = packed;
    disagreeing[4] = 3;  // the outer header says 3 x 2, the packed image 2 x 2
    std::vector<uint8_t> oversized = packed;
    oversized[8] = oversized[9] = oversized[10] = oversized[11] = 0xFF;  // 4 GiB unpacked
    std::vector<uint8_t> undersized = packed;
    undersized[8] = 12;
    undersized[9] = undersized[10] = undersized[11] = 0;
    std::vector<uint8_t> notFioq = packed;
    std::vector<uint8_t> truncatedPack(packed.begin(), packed.end() - 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"run past the last pixel", Qoif(2, 1, {0x42})},
        {"long run past the last pixel", Qoif(32, 1, {0x60, 0x00})},
        {"stream ends before the last pixel", Qoif(2, 2, {0x41})},
        {"medium difference cut short", Qoif(1, 1, {0xC0})},
        {"literal cut short", Qoif(1, 1, {0xFF, 1, 2})},
        {"zero width", Qoif(0, 4, {0x40})},
        {"more pixels than any stream of this length holds", Qoif(65535, 65535, {0x7F, 0xFF})},
        {"short header", {'f', 'i', 'o', 'q', 1, 0}},
        {"wrong magic", {'f', 'i', 'o', 'x', 1, 0, 1, 0, 0, 0, 0, 0, 0x40}},
        {"packed header disagrees with the packed image", disagreeing},
        {"packed size beyond the data", oversized},
        {"packed size below what the stream holds", undersized},
        {"packed stream cut short", truncatedPack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = -7, h = -7;
        EXPECT_EQ(Image_DecodeQoif(c.bytes.data(), c.bytes.size(), &w, &h), nullptr);
        EXPECT_EQ(w, -7);
    }
}

TEST(ImageQoif, PackedImageThatIsNotFioqIsRefused) {
    // A "2zoq" whose stream unpacks to a "RAW " page: right size, wrong contents.
    const std::vector<uint8_t> raw = PageEncoder_Raw32(std::vector<uint32_t>(4, 1).data(), 2, 2);
    std::vector<uint8_t> packed = PageEncoder_PackedQoif(std::vector<uint32_t>(4, 1).data(), 2, 2);
    unsigned length = static_cast<unsigned>(raw.size() * 2 + 600);
    std::vector<char> stream(length);
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(stream.data(), &length, const_cast<char*>(reinterpret_cast<const char*>(raw.data())),
                                       static_cast<unsigned>(raw.size()), 9, 0, 0),
              BZ_OK);
    packed.resize(12);
    packed[8] = static_cast<uint8_t>(raw.size());
    packed.insert(packed.end(), stream.begin(), stream.begin() + length);
    int32_t w = 0, h = 0;
    EXPECT_EQ(Image_DecodeQoif(packed.data(), packed.size(), &w, &h), nullptr);
}

TEST(ImageQoif, EncodedImagesComeBackExactly) {
    // Gradients, runs longer than one long run, repeats through the index, alpha changes and
    // jumps only a literal can carry.
    const uint16_t w = 181, h = 97;
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t x = uint32_t(i % w), y = uint32_t(i / w);
        if (y < 50) pixels[i] = 0xFF336699u;
        else if (x % 7 == 0) pixels[i] = (x * 2654435761u) ^ (y << 13);
        else pixels[i] = Rgba(x & 255, (x + y) & 255, y & 255, 255 - (x & 15));
    }
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "2zoq" : "fioq");
        const std::vector<uint8_t> image =
            pack ? PageEncoder_PackedQoif(pixels.data(), w, h) : PageEncoder_Qoif(pixels.data(), w, h);
        int32_t dw = 0, dh = 0;
        auto decoded = Image_DecodeQoif(image.data(), image.size(), &dw, &dh);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(std::memcmp(decoded.get(), pixels.data(), pixels.size() * 4), 0);
    }
}

}  // namespace

}  // namespace image_qoif_test
