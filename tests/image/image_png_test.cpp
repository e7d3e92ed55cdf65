#include "image/image_png.h"

#include <gtest/gtest.h>

#include <vector>

#include "code/console.h"
#include "image/image_fixtures.h"

namespace image_png_test {

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

std::vector<uint32_t> Decode(const std::vector<uint8_t>& png, int32_t* w, int32_t* h) {
    PngDecoder decoder(png.data(), png.size());
    if (!ReadPNG(&decoder)) return {};
    *w = decoder.width;
    *h = decoder.height;
    return std::vector<uint32_t>(decoder.pixels.get(), decoder.pixels.get() + size_t(*w) * size_t(*h));
}

struct PngCase {
    const char* name;
    std::vector<uint8_t> png;
    std::vector<uint32_t> expected;  // two pixels, one row
};

TEST(ImagePng, EveryColourTypeAndDepthBecomesFourBytesPerPixel) {
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
    const PngCase cases[] = {
        {"palette with transparency", Fixture_Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, palette, {0}),
         {Rgba(10, 20, 30, 0), Rgba(40, 50, 60, 255)}},
        {"palette without transparency", Fixture_Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, palette),
         {Rgba(40, 50, 60, 255), Rgba(10, 20, 30, 255)}},
        {"grey", Fixture_Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}}), {Rgba(7, 7, 7, 255), Rgba(200, 200, 200, 255)}},
        {"grey with alpha", Fixture_Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{7, 9, 200, 100}}),
         {Rgba(7, 7, 7, 9), Rgba(200, 200, 200, 100)}},
        {"16-bit RGB", Fixture_Png(2, 1, PNG_COLOR_TYPE_RGB, 16, {{1, 2, 3, 4, 5, 6, 0xFF, 0, 0x80, 0, 0x10, 0}}),
         {Rgba(1, 3, 5, 255), Rgba(255, 128, 16, 255)}},
        {"16-bit RGBA", Fixture_Png(2, 1, PNG_COLOR_TYPE_RGBA, 16, {{9, 0, 8, 0, 7, 0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0}}),
         {Rgba(9, 8, 7, 6), Rgba(1, 2, 3, 4)}},
        {"2-bit grey", Fixture_Png(2, 1, PNG_COLOR_TYPE_GRAY, 2, {{0b11010000}}),
         {Rgba(255, 255, 255, 255), Rgba(85, 85, 85, 255)}},
        {"1-bit grey", Fixture_Png(2, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b01000000}}),
         {Rgba(0, 0, 0, 255), Rgba(255, 255, 255, 255)}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0, h = 0;
        EXPECT_EQ(Decode(c.png, &w, &h), c.expected);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
    }
}

TEST(ImagePng, DamagedFilesAreRefusedWithTheirMessages) {
    const std::vector<uint8_t> good = Fixture_PngRgba(4, 4, std::vector<uint32_t>(16, 0x11223344u));
    std::vector<uint8_t> huge = Fixture_PngRgba(1, 1, {0});
    huge[16] = 0x7F;  // width 2^31 - ..., past the user limit (CRC no longer matches either)
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG\n"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "ReadPNG :: a PNG error occured\n"},
        {"cut inside the image data", std::vector<uint8_t>(good.begin(), good.end() - 20),
         "ReadPNG :: a PNG error occured\n"},
        {"header promising an oversized image", huge, "ReadPNG :: a PNG error occured\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console_BeginCapture();
        PngDecoder decoder(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(ReadPNG(&decoder));
        EXPECT_EQ(Console_EndCapture(), c.message);
        int32_t w = 0, h = 0;
        Console_BeginCapture();
        EXPECT_EQ(ReadPNG_Shared(c.bytes.data(), c.bytes.size(), &w, &h, false), nullptr);
        Console_EndCapture();
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
}

TEST(ImagePng, SharedDecoderAnswersItsOwnImageAndNeverAStaleOne) {
    const std::vector<uint8_t> red = Fixture_PngRgba(1, 1, {Rgba(255, 0, 0, 255)});
    const std::vector<uint8_t> blue = Fixture_PngRgba(2, 1, {Rgba(0, 0, 255, 255), Rgba(0, 0, 255, 255)});
    int32_t w = 0, h = 0;
    const uint32_t* first = ReadPNG_Shared(red.data(), red.size(), &w, &h, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ReadPNG_Shared(red.data(), red.size(), &w, &h, false), first);  // same bytes: held image
    const uint32_t* second = ReadPNG_Shared(blue.data(), blue.size(), &w, &h, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(second[0], Rgba(0, 0, 255, 255));
    PNG_ReleaseShared();
}

TEST(ImagePng, GlobalScaleHalvesScaledImages) {
    struct Case {
        int width, height, scale;
        bool scaled;
        int expectW, expectH;
    } cases[] = {{256, 128, 4, true, 64, 32}, {3, 3, 4, true, 1, 1}, {256, 128, 4, false, 256, 128},
                 {8, 8, 1, true, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scale);
        const std::vector<uint8_t> png =
            Fixture_PngRgba(c.width, c.height, std::vector<uint32_t>(size_t(c.width) * c.height, 0x80402010u));
        Texture_SetGlobalScale(c.scale);
        int32_t w = 0, h = 0;
        const uint32_t* pixels = ReadPNG_Shared(png.data(), png.size(), &w, &h, c.scaled);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
        EXPECT_EQ(pixels[0], 0x80402010u);
        PNG_ReleaseShared();
    }
    Texture_SetGlobalScale(1);
}

TEST(ImagePng, HalveBoxAveragesEachChannel) {
    const std::vector<uint32_t> source = {Rgba(0, 0, 0, 0), Rgba(4, 8, 12, 255), Rgba(8, 8, 8, 255),
                                          Rgba(3, 0, 1, 2)};
    uint32_t out = 0;
    Bitmap_HalveBox(1, 1, &out, 2, 2, source.data());
    EXPECT_EQ(out, Rgba(15 / 4, 16 / 4, 21 / 4, 512 / 4));
}

TEST(ImagePng, GetSizeReadsOnlyTheHeader) {
    std::vector<uint8_t> png = Fixture_PngRgba(5, 3, std::vector<uint32_t>(15, 1));
    png.resize(41);  // header chunk and the next chunk's length and name: no image data
    int32_t w = 0, h = 0;
    EXPECT_TRUE(PNG_GetSize(png.data(), png.size(), &w, &h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
}

}  // namespace

}  // namespace image_png_test
