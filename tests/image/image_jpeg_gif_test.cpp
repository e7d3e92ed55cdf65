#include <gtest/gtest.h>

#include <vector>

#include "../largest_block_support.h"
#include "code/console.h"
#include "image/image_fixtures.h"
#include "image/image_gif.h"
#include "image/image_jpeg.h"

namespace image_jpeg_gif_test {

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

TEST(ImageJpeg, GreyRgbAndCmykBecomeFourBytesPerPixel) {
    const int w = 8, h = 8;
    struct Case {
        const char* name;
        int components;
        std::vector<uint8_t> sample;  // one pixel's components, repeated
    } cases[] = {{"grey", 1, {90}}, {"rgb", 3, {200, 100, 50}}, {"cmyk", 4, {10, 200, 30, 250}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> samples;
        for (int i = 0; i < w * h; ++i) samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const std::vector<uint8_t> jpeg = Fixture_Jpeg(w, h, c.components, samples);
        int32_t dw = 0, dh = 0;
        auto pixels = ReadJPEG(jpeg.data(), jpeg.size(), &dw, &dh);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&pixels[i]);
            for (int k = 0; k < 4; ++k) {
                const int want = c.components == 1   ? (k < 3 ? c.sample[0] : 255)
                                 : c.components == 3 ? (k < 3 ? c.sample[k] : 255)
                                                     : c.sample[k];
                ASSERT_NEAR(p[k], want, 2) << "pixel " << i << " byte " << k;
            }
            if (c.components == 1) {
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
            }
        }
    }
}

TEST(ImageJpeg, DamagedDataReturnsInsteadOfEndingTheProcess) {
    std::vector<uint8_t> samples(64 * 64 * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> jpeg = Fixture_Jpeg(64, 64, 3, samples, 90);
    std::vector<uint8_t> badMarker = jpeg;  // a frame header of height 0: the library's error
    for (size_t i = 0; i + 8 < badMarker.size(); ++i) {
        if (badMarker[i] == 0xFF && badMarker[i + 1] == 0xC0) {
            badMarker[i + 5] = badMarker[i + 6] = 0;
            break;
        }
    }
    const std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 20);
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadJPEG(badMarker.data(), badMarker.size(), &w, &h), nullptr);
    EXPECT_EQ(ReadJPEG(headerOnly.data(), headerOnly.size(), &w, &h), nullptr);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    EXPECT_EQ(ReadJPEG(text.data(), text.size(), &w, &h), nullptr);
    // An image cut inside its scan is finished with what is there, and stays within the block.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    auto partial = ReadJPEG(cut.data(), cut.size(), &w, &h);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
}

// The offset of the last marker 0xFF code in the image (its start), or 0.
size_t LastMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
    size_t at = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) at = i;
    return at;
}

TEST(ImageJpeg, HeadersClaimingTooManyPixelsAndEndlessScansAreRefusedCheaply) {
    std::vector<uint8_t> samples(16 * 16 * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 5);
    int32_t w = 0, h = 0;
    // A small image whose frame header claims sides whose product passes the cap: refused
    // on the header, before the library or we allocate a row. One side of 16384 with a
    // small other side stays allowed.
    const struct {
        int width, height;
        bool decoded;
    } kSizes[] = {{16384, 16384, false}, {8193, 8193, false}, {16384, 16, true}};
    for (const auto& c : kSizes) {
        std::vector<uint8_t> claimed = Fixture_Jpeg(16, 16, 3, samples, 90);
        const size_t frame = LastMarker(claimed, 0xC0);
        ASSERT_GT(frame, 0u);
        claimed[frame + 5] = static_cast<uint8_t>(c.height >> 8);
        claimed[frame + 6] = static_cast<uint8_t>(c.height);
        claimed[frame + 7] = static_cast<uint8_t>(c.width >> 8);
        claimed[frame + 8] = static_cast<uint8_t>(c.width);
        auto pixels = ReadJPEG(claimed.data(), claimed.size(), &w, &h);
        EXPECT_EQ(pixels != nullptr, c.decoded) << c.width << " x " << c.height;
    }
    // A progressive image decodes; the same with its last scan repeated past the scan limit
    // (each a pass over the whole image) is given up.
    const std::vector<uint8_t> progressive = Fixture_Jpeg(16, 16, 3, samples, 90, true);
    ASSERT_NE(ReadJPEG(progressive.data(), progressive.size(), &w, &h), nullptr);
    const size_t lastScan = LastMarker(progressive, 0xDA);
    const size_t end = LastMarker(progressive, 0xD9);
    ASSERT_GT(lastScan, 0u);
    ASSERT_GT(end, lastScan);
    std::vector<uint8_t> endless(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < JPEG_MAX_SCANS; ++i)
        endless.insert(endless.end(), progressive.begin() + static_cast<std::ptrdiff_t>(lastScan),
                       progressive.begin() + static_cast<std::ptrdiff_t>(end));
    endless.insert(endless.end(), {0xFF, 0xD9});
    EXPECT_EQ(ReadJPEG(endless.data(), endless.size(), &w, &h), nullptr);
}

TEST(ImageGif, TransparentIndexGivesAlphaZeroExactlyWhereTheRasterHoldsIt) {
    const std::vector<GifColorType> colours = {{1, 2, 3}, {40, 50, 60}, {7, 8, 9}, {0, 0, 0}};
    const std::vector<uint8_t> raster = {0, 1, 2, 0, 3, 1};
    for (int transparent : {-1, 0}) {
        SCOPED_TRACE(transparent);
        const std::vector<uint8_t> gif = Fixture_Gif(3, 2, colours, raster, transparent);
        int32_t w = 0, h = 0;
        auto pixels = ReadGIF(gif.data(), gif.size(), &w, &h);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        for (size_t i = 0; i < raster.size(); ++i) {
            const GifColorType c = colours[raster[i]];
            const uint32_t alpha = (transparent == 0 && raster[i] == 0) ? 0 : 255;
            EXPECT_EQ(pixels[i], Rgba(c.Red, c.Green, c.Blue, alpha)) << i;
        }
    }
}

// Where the first image descriptor (0x2C, then left and top of 0) starts; 0 when none.
size_t GifFrameDescriptor(const std::vector<uint8_t>& gif) {
    for (size_t i = 13; i + 9 < gif.size(); ++i)
        if (gif[i] == 0x2C && gif[i + 1] == 0 && gif[i + 2] == 0 && gif[i + 3] == 0 && gif[i + 4] == 0) return i;
    return 0;
}

TEST(ImageGif, HostileFilesAreRefused) {
    const std::vector<GifColorType> two = {{1, 1, 1}, {2, 2, 2}};
    const std::vector<GifColorType> eight(8, GifColorType{5, 5, 5});
    const std::vector<uint8_t> good = Fixture_Gif(2, 2, two, {0, 1, 1, 0});
    std::vector<uint8_t> hugeScreen = good;
    hugeScreen[6] = hugeScreen[7] = 0xFF;  // 65535 wide
    std::vector<uint8_t> pixelCapScreen = good;  // 14883 x 12034: each side allowed, the area not
    pixelCapScreen[6] = 14883 & 0xFF, pixelCapScreen[7] = 14883 >> 8;
    pixelCapScreen[8] = 12034 & 0xFF, pixelCapScreen[9] = 12034 >> 8;
    std::vector<uint8_t> smallScreen = good;
    smallScreen[6] = 1;  // a 1 x 2 screen under the 2 x 2 frame
    std::vector<uint8_t> hugeFrame = good;  // the frame's descriptor says 16000 x 16000
    const size_t descriptor = GifFrameDescriptor(hugeFrame);
    ASSERT_GT(descriptor, 0u);
    hugeFrame[descriptor + 5] = hugeFrame[descriptor + 7] = 16000 & 0xFF;
    hugeFrame[descriptor + 6] = hugeFrame[descriptor + 8] = 16000 >> 8;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool logged;
    } cases[] = {
        // The frame's own table allows index 6; the global table, which is the one used, has 2.
        {"raster index past the colour table", Fixture_Gif(2, 1, two, {6, 1}, -1, eight), true},
        {"no image", Fixture_Gif(2, 2, two, {}, 0, {}, false), true},
        {"screen past the size limit", hugeScreen, true},
        {"screen past the outside-image pixel cap", pixelCapScreen, true},
        {"frame wider than its screen", smallScreen, true},
        {"frame of 16000 x 16000 on a 2 x 2 screen", hugeFrame, true},
        {"cut inside the raster", std::vector<uint8_t>(good.begin(), good.end() - 6), true},
        {"not a GIF", {'G', 'I', 'F', '0', '0', '0'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = -5, h = -5;
        Console_BeginCapture();
        testsupport::LargestBlockWatch watch;
        EXPECT_EQ(ReadGIF(c.bytes.data(), c.bytes.size(), &w, &h), nullptr);
        watch.Stop();
        EXPECT_EQ(Console_EndCapture(), c.logged ? "ReadGIF :: a GIF error occured\n" : "");
        EXPECT_EQ(w, -5);
        // Refused on the headers: no block for a claimed raster or screen.
        if (watch.Hooked()) {
            EXPECT_LT(watch.LargestBlock(), size_t{1} << 20);
        }
    }
}

}  // namespace

}  // namespace image_jpeg_gif_test
