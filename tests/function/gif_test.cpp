// The GIF writer and its built-ins. Frames go in as pixels through the writer's back end
// (no surfaces exist to capture), and every written GIF is decoded back with giflib: the
// screen, the colour maps, each frame's extension blocks, delay and pixels are checked
// against what was put in.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../header_test_support.h"
#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "function/function_gif.h"
#include "function/function_misc.h"
#include "io/gif_writer.h"
#include "io/save_area_fixture.h"
#include "option/header.h"

namespace gif_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// Pixels carry red in the low byte, green in the next and blue in the third, so 0x0000FF is pure
// red and 0xFF0000 would be pure blue.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// ---- Decoding -------------------------------------------------------------------------

struct DecodedFrame {
    // The raster is width * height indexes in row order, so pixel (x, y) sits at indexes[y * width
    // + x], and its colour is found by looking that index up in palette.
    int width = 0;
    int height = 0;
    std::vector<GifColorType> palette;  // the local colour map
    std::vector<uint8_t> indexes;
    // Stays -1 unless a graphics control block is found with unspecified disposal and no
    // transparent colour, so a test that compares the delay checks those two settings as well.
    int delay = -1;
    bool loops = false;  // carries the loop-forever application block
};

// What Decode returns. If ok is false the other members still hold their defaults, so tests that
// go on to index frames or colour maps assert ok or the sizes first.
struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    int background = -1;
    std::vector<GifColorType> globalMap;
    std::vector<DecodedFrame> frames;
};

// The cursor that giflib's read callback moves through a byte vector. It borrows the vector, which
// must outlive the decoding.
struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Input callback for DGifOpen, which hands the reader back through UserData. The count is cut to
// what is left, so a truncated GIF gives a short read, which giflib treats as an error, and never
// a read past the vector: with 10 bytes left and 255 asked for, 10 are copied and 10 is returned.
int ReadMemory(GifFileType* file, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    const size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->at);
    std::memcpy(out, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// Copies the entries, so the result stays valid after giflib frees the map. A frame or screen
// without a map gives an empty vector.
std::vector<GifColorType> ColoursOf(const ColorMapObject* map) {
    if (map == nullptr) return {};
    return std::vector<GifColorType>(map->Colors, map->Colors + map->ColorCount);
}

// The frame's extension blocks: the loop block (identifier, then the sub-block 1, 0, 0)
// and the graphics control block's delay.
void ReadExtensions(const SavedImage& image, DecodedFrame* frame) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        // The loop count lies in the block after the identifier, so an identifier that comes last
        // is ignored instead of reading beyond the array.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && i + 1 < image.ExtensionBlockCount) {
            const ExtensionBlock& next = image.ExtensionBlocks[i + 1];
            // giflib keeps each further sub-block of an extension as its own entry with the
            // continuation code. The byte 1 marks the loop sub-block, and the two zero bytes are a
            // 16-bit count of 0, which means repeat forever.
            frame->loops = next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount == 3 &&
                           next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
        }
        if (block.Function == GRAPHICS_EXT_FUNC_CODE) {
            GraphicsControlBlock control;
            // The conversion fails on a block of the wrong length. In that case, or with another
            // disposal mode or a transparent colour, the delay is left at -1 and the caller's
            // comparison fails.
            if (DGifExtensionToGCB(static_cast<size_t>(block.ByteCount), block.Bytes, &control) == GIF_OK &&
                control.DisposalMode == DISPOSAL_UNSPECIFIED &&
                control.TransparentColor == NO_TRANSPARENT_COLOR)
                frame->delay = control.DelayTime;
        }
    }
}

// Runs giflib over the bytes in memory and copies everything the tests look at into plain vectors.
// A failure to open or to read the whole file shows only as ok == false, so callers need no giflib
// clean-up of their own.
Decoded Decode(const std::vector<uint8_t>& bytes) {
    Decoded result;
    MemoryReader reader{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, ReadMemory, &error);
    if (file == nullptr) return result;
    // DGifSlurp reads all the images in one go; SavedImages and ImageCount are used only once it
    // has succeeded.
    if (DGifSlurp(file) == GIF_OK) {
        result.ok = true;
        result.width = file->SWidth;
        result.height = file->SHeight;
        result.background = file->SBackGroundColor;
        result.globalMap = ColoursOf(file->SColorMap);
        for (int i = 0; i < file->ImageCount; ++i) {
            const SavedImage& image = file->SavedImages[i];
            DecodedFrame frame;
            frame.width = image.ImageDesc.Width;
            frame.height = image.ImageDesc.Height;
            frame.palette = ColoursOf(image.ImageDesc.ColorMap);
            // The frame size is widened to 64 bits before multiplying, so that two large 16-bit
            // sides cannot overflow an int.
            frame.indexes.assign(image.RasterBits, image.RasterBits + int64_t{frame.width} * frame.height);
            ReadExtensions(image, &frame);
            result.frames.push_back(std::move(frame));
        }
    }
    // Closing frees the colour maps, rasters and extension blocks, so this has to come after the
    // copies above. It also runs when the slurp failed.
    DGifCloseFile(file, &error);
    return result;
}

// The used bytes of a buffer.
std::vector<uint8_t> BytesOf(int32_t index) {
    // Takes used and not the allocated size, since a buffer that grows may have spare room after
    // the GIF's last byte. An index without a buffer gives no bytes.
    const IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return {};
    return std::vector<uint8_t>(buffer->data, buffer->data + buffer->used);
}

// The cube colour of an index as the format describes it, computed here from the levels.
GifColorType CubeColour(int index) {
    // The levels are the middles of equal steps, 32 wide for red and green and 64 wide for blue.
    // Index 42 splits into 42 / 32 = 1, 42 / 4 % 8 = 2 and 42 % 4 = 2, which gives (47, 79, 159).
    const int red[8] = {15, 47, 79, 111, 143, 175, 207, 239};
    const int blue[4] = {31, 95, 159, 223};
    return GifColorType{static_cast<GifByteType>(red[index / 32]),
                        static_cast<GifByteType>(red[index / 4 % 8]),
                        static_cast<GifByteType>(blue[index % 4])};
}

// GifColorType is a plain C struct without operator==, so the channels are compared one by one.
bool SameColour(const GifColorType& a, const GifColorType& b) {
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

// ---- Fixture --------------------------------------------------------------------------

void UseNewerRuntimeHeader() {
    // The GIF built-ins are registered only under this runtime generation, so the header must be
    // in place before Misc_RegisterFunctions runs.
    datafile::Gen8Chunk header;
    header.runtimeGeneration = 2;
    TestHeader_Use(header);
}

// Gives each test empty tables, a save area and captured console output. Most tests open a GIF by
// script call, push pixels in with Add, then use SaveAndDecode to read back what the writer
// produced.
class GifTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        savetest::SaveAreaFixture::SetUp();
        Function_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
        // Has to come before Misc_RegisterFunctions, which looks at the header when it decides
        // whether gif_open and its companions exist.
        UseNewerRuntimeHeader();
        Misc_RegisterFunctions();
        Buffer_FreeAll();
        GifWriter_Reset();
        Console_BeginCapture();
    }
    void TearDown() override {
        Console_EndCapture();
        GifWriter_Reset();
        Buffer_FreeAll();
        Function_Clear();
        // The header is global, so it is put back here; otherwise the newer runtime would leak
        // into later tests.
        Header_Reset();
        Exception_Reset();
        Error_ResetStateForTest();
        savetest::SaveAreaFixture::TearDown();
    }
    // Calls a built-in by name and reads its result as a number. LocalValue owns the result for
    // the length of the call, so nothing is left for the caller to destroy.
    static double Real(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        return Value_AsReal(&out.value);
    }
    // Passes only the two sizes, which leaves the background at its default; the captured
    // rectangle test sees that default as cube index 0.
    static int32_t Open(int width, int height) {
        Args args;
        args.Real(width).Real(height);
        return static_cast<int32_t>(Real("gif_open", args));
    }
    // Adds pixels of a surface as a frame the way gif_add_surface does after reading it:
    // arguments (gif, surface, delay [, x, y [, quality]]).
    static double Add(int32_t gif, const std::vector<uint32_t>& pixels, int width, int height,
                      std::vector<double> rest) {
        // The 0 fills the surface position so that the delay lands third; the pixels themselves
        // come from the parameter. The length of rest decides how the call is read: {1} gives
        // three arguments and the default quality, {1, 0, 0, 0} gives six, with corner (0, 0) and
        // quality 0, the fixed colour cube.
        Args args;
        args.Real(gif).Real(0);
        for (double v : rest) args.Real(v);
        LocalValue out;
        Gif_AddSurfacePixels(&out.value, gif, pixels.data(), width, height, args.Count(), args.Data());
        return Value_AsReal(&out.value);
    }
    // gif_save_buffer, decoded; the buffer is deleted afterwards.
    static Decoded SaveAndDecode(int32_t gif, std::vector<uint8_t>* bytes = nullptr) {
        Args args;
        args.Real(gif);
        const int32_t buffer = static_cast<int32_t>(Real("gif_save_buffer", args));
        // The bytes are copied out before Buffer_Free, because the buffer's memory is gone after
        // it. Saving also closes the GIF, so its slot can be taken by the next Open.
        std::vector<uint8_t> written = BytesOf(buffer);
        Buffer_Free(buffer);
        if (bytes != nullptr) *bytes = written;
        return Decode(written);
    }
};

TEST(GifCube, IndexesAndColoursFollowTheEightEightFourCube) {
    struct Case {
        uint32_t colour;
        uint8_t index;
    };
    // The pairs sit on the edges of the steps: red 0x1F still falls in level 0 and 0x20 starts
    // level 1, worth 32; blue 0x3F is level 0 and 0x40 level 1. In 0x804020 red is level 1, green
    // level 2 and blue level 2, so the index is 32 + 8 + 2 = 42.
    const Case cases[] =
        {
            {0x000000, 0}, {kWhite, 255},          {kRed, 224},     {0x00FF00, 28},
            {0xFF0000, 3}, {0x00001F, 0},          {0x000020, 32},  {0x3F0000, 0},
            {0x400000, 1}, {0x804020, 32 + 8 + 2}, {0xFF000000, 0},  // the top byte is not a colour
        };
    for (const Case& c : cases) EXPECT_EQ(GifWriter_CubeIndex(c.colour), c.index) << std::hex << c.colour;
    for (int i = 0; i < 256; ++i) {
        const GifRgb colour = GifWriter_CubeColour(i);
        EXPECT_TRUE(SameColour(GifColorType{colour.red, colour.green, colour.blue}, CubeColour(i))) << i;
        // Each cube colour maps back onto its own entry.
        EXPECT_EQ(GifWriter_CubeIndex(colour.red | colour.green << 8 | colour.blue << 16), i);
    }
}

TEST(GifQuantise, RefusesTooFewPixelsAndReadsFactorsBelowOneAsOne) {
    std::vector<uint32_t> pixels(600);
    // Two colours mixed 1 to 2: every third pixel is (192, 64, 32), the others are (32, 128, 192).
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? 0x2040C0 : 0xC08020;
    // The 7s are a marker: if the refused call wrote any index other than 7, the all_of check
    // would notice.
    std::vector<uint8_t> indexes(600, 7);
    GifRgb palette[GIF_PALETTE_SIZE];
    // One pixel short of the minimum is refused, and the caller's index array is left as it was.
    EXPECT_FALSE(Gif_Quantise(pixels.data(), GIF_QUANTISE_MIN_PIXELS - 1, 10, palette, indexes.data()));
    EXPECT_TRUE(std::all_of(indexes.begin(), indexes.end(), [](uint8_t i) { return i == 7; }));

    std::vector<uint8_t> reference(600);
    GifRgb referencePalette[GIF_PALETTE_SIZE];
    ASSERT_TRUE(Gif_Quantise(pixels.data(), 600, 1, referencePalette, reference.data()));
    // Zero and negative factors must give the same indexes and palette, byte for byte, as factor
    // 1.
    for (int32_t factor : {0, -4}) {
        ASSERT_TRUE(Gif_Quantise(pixels.data(), 600, factor, palette, indexes.data())) << factor;
        EXPECT_EQ(indexes, reference) << factor;
        EXPECT_EQ(std::memcmp(palette, referencePalette, sizeof palette), 0) << factor;
    }
    // Both colours are learned exactly enough to be told apart.
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The differences of the three channels are added up and may reach 6 in total. The two
        // colours lie 160 + 64 + 160 = 384 apart, so a pixel given the other colour's entry would
        // fail by far.
        const GifRgb& c = referencePalette[reference[i]];
        const uint32_t p = pixels[i];
        ASSERT_LE(std::abs(c.red - static_cast<int>(p & 0xFF)) +
                      std::abs(c.green - static_cast<int>(p >> 8 & 0xFF)) +
                      std::abs(c.blue - static_cast<int>(p >> 16 & 0xFF)),
                  6)
            << i;
    }
}

TEST_F(GifTest, OpenTakesFreeSlotsAndRefusesBadSizes) {
    Args one;
    one.Real(64);
    LocalValue out;
    EXPECT_EQ(ErrorOf([&] { inttest::Call("gif_open", &out.value, nullptr, nullptr, one); }),
              "gif_open: must specify dimensions for gif");
    // The result is -1 even though the call raised an error, so the built-in must set it before
    // raising.
    EXPECT_EQ(Value_AsReal(&out.value), -1);

    EXPECT_EQ(Open(8, 8), 0);
    EXPECT_EQ(GifWriter_TableSize(), 1);
    EXPECT_EQ(Open(8, 8), 1);
    EXPECT_EQ(GifWriter_TableSize(), 2);
    EXPECT_EQ(Open(8, 8), 2);
    // The table goes from 1 to 2 to 4 slots: it doubles when a GIF finds no free slot, so the
    // third GIF leaves slot 3 empty.
    EXPECT_EQ(GifWriter_TableSize(), 4);
    // A saved GIF frees its slot for the next one.
    const std::vector<uint32_t> pixels(64, kWhite);
    // A frame is needed first, because a GIF without frames is refused by gif_save_buffer and
    // would keep its slot.
    ASSERT_EQ(Add(0, pixels, 8, 8, {1, 0, 0, 0}), 0);
    SaveAndDecode(0);
    EXPECT_FALSE(GifWriter_Exists(0));
    // The lowest free slot is taken: 0 is reused although slot 3 is free too.
    EXPECT_EQ(Open(8, 8), 0);

    struct Size {
        double width;
        double height;
    };
    // GIF stores each side in 16 bits, so 65536 is the first size that does not fit. In 5000 x
    // 5000 both sides fit, but the 25,000,000 pixels together are refused.
    for (const Size& s : {Size{0, 8}, Size{8, -1}, Size{65536, 1}, Size{1, 65536}, Size{5000, 5000}}) {
        Args args;
        args.Real(s.width).Real(s.height);
        const std::string error =
            ErrorOf([&] { inttest::Call("gif_open", &out.value, nullptr, nullptr, args); });
        EXPECT_NE(error.find("out of range"), std::string::npos)
            << s.width << " x " << s.height << ": " << error;
        EXPECT_EQ(Value_AsReal(&out.value), -1);
    }
    // Only slot 3 was free, so five refused sizes that each kept a slot would have made the table
    // grow.
    EXPECT_EQ(GifWriter_TableSize(), 4);
}

TEST_F(GifTest, CubeFramesDecodeBackWithTheirColoursDelaysAndLoopBlocks) {
    Args args;
    // The optional third argument is the background colour. Pure red is level 7 of the cube's red
    // axis, which makes the index 7 * 32 = 224.
    args.Real(32).Real(24).Real(kRed);
    const int32_t gif = static_cast<int32_t>(Real("gif_open", args));
    ASSERT_EQ(gif, 0);
    EXPECT_EQ(GifWriter_BackgroundIndex(gif), 224);

    std::vector<uint32_t> pattern(32 * 24);
    // Multiplying by a large odd number scatters neighbouring pixels over the colour range, so
    // many cube entries are used; the mask clears the top byte, which carries no colour.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    // The two frames get different delays, 7 and 12, so frames stored in the wrong order would be
    // noticed.
    ASSERT_EQ(Add(gif, std::vector<uint32_t>(32 * 24, kWhite), 32, 24, {7, 0, 0, 0}), 0);
    ASSERT_EQ(Add(gif, pattern, 32, 24, {12, 0, 0, 0}), 0);
    EXPECT_EQ(GifWriter_FrameCount(gif), 2);

    std::vector<uint8_t> bytes;
    const Decoded decoded = SaveAndDecode(gif, &bytes);
    ASSERT_TRUE(decoded.ok);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // 0x3B is the GIF trailer; finding it last shows that the file was finished and that nothing
    // follows it in the buffer.
    EXPECT_EQ(bytes.back(), 0x3B);
    EXPECT_EQ(decoded.width, 32);
    EXPECT_EQ(decoded.height, 24);
    EXPECT_EQ(decoded.background, 224);
    ASSERT_EQ(decoded.globalMap.size(), 256u);
    ASSERT_EQ(decoded.frames.size(), 2u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(SameColour(decoded.globalMap[i], CubeColour(i))) << i;
        EXPECT_TRUE(SameColour(decoded.frames[1].palette[i], CubeColour(i))) << i;
    }
    const DecodedFrame& white = decoded.frames[0];
    EXPECT_EQ(white.width, 32);
    EXPECT_EQ(white.delay, 7);
    EXPECT_TRUE(white.loops);
    EXPECT_TRUE(std::all_of(white.indexes.begin(), white.indexes.end(), [](uint8_t i) { return i == 255; }));
    const DecodedFrame& mixed = decoded.frames[1];
    EXPECT_EQ(mixed.delay, 12);
    EXPECT_TRUE(mixed.loops);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const uint32_t p = pattern[i];
        // Works out the cube index from the pixel without calling the writer. For 0x336699 red
        // 0x99 is level 4, green 0x66 level 3 and blue 0x33 level 0, giving 128 + 12 + 0 = 140.
        const int expected = ((p & 0xFF) >> 5) * 32 + ((p >> 8 & 0xFF) >> 5) * 4 + ((p >> 16 & 0xFF) >> 6);
        ASSERT_EQ(mixed.indexes[i], expected) << i;
    }
}

TEST_F(GifTest, TheCapturedRectangleStartsAtTheCornerGiven) {
    const int32_t gif = Open(32, 24);
    ASSERT_GE(gif, 0);
    const std::vector<uint32_t> white(40 * 20, kWhite);
    // A white surface of 40 x 20 captured at (-8, 2): the frame shows 8 columns of
    // background on the left, and the rows past the surface's bottom in background too.
    ASSERT_EQ(Add(gif, white, 40, 20, {1, -8, 2, 0}), 0);
    // With four arguments the corner is not read (and the default quality quantises):
    // captured at (0, 0), the rows past the surface read as the pixel 0, black.
    ASSERT_EQ(Add(gif, white, 40, 20, {1, -8}), 0);
    const Decoded decoded = SaveAndDecode(gif);
    ASSERT_EQ(decoded.frames.size(), 2u);
    const DecodedFrame& cube = decoded.frames[0];
    const DecodedFrame& quantised = decoded.frames[1];
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Frame pixel (x, y) shows surface pixel (x - 8, y + 2). Row 17 reads the last surface
            // row, 19, and row 18 is already outside. The right edge needs no check, since x = 31
            // reads column 23 of 40.
            const bool onSurface = x >= 8 && y + 2 < 20;
            ASSERT_EQ(cube.indexes[y * 32 + x], onSurface ? 255 : 0) << x << "," << y;
            const GifColorType expected = y < 20 ? GifColorType{255, 255, 255} : GifColorType{0, 0, 0};
            // Quantised indexes depend on the learned palette, so the colour is compared through
            // the palette and not the index. The 32 * 24 = 768 pixels are enough for quantising.
            ASSERT_TRUE(SameColour(quantised.palette[quantised.indexes[y * 32 + x]], expected))
                << x << "," << y;
        }
    }
}

TEST_F(GifTest, DelaysAreClampedToWhatTheFormatCarries) {
    const int32_t gif = Open(4, 4);
    const std::vector<uint32_t> pixels(16, 0);
    // Quality 0 is used because 16 pixels are too few to quantise.
    for (double delay : {70000.0, -3.0, 65535.0}) ASSERT_EQ(Add(gif, pixels, 4, 4, {delay, 0, 0, 0}), 0);
    const Decoded decoded = SaveAndDecode(gif);
    ASSERT_EQ(decoded.frames.size(), 3u);
    // 70000 is held at the 16-bit limit; plain truncation would have given 70000 - 65536 = 4464.
    // In the same way -3 becomes 0 and does not wrap to a long delay.
    EXPECT_EQ(decoded.frames[0].delay, 65535);
    EXPECT_EQ(decoded.frames[1].delay, 0);
    EXPECT_EQ(decoded.frames[2].delay, 65535);
}

TEST_F(GifTest, QuantisationNeedsEnoughPixels) {
    const int32_t gif = Open(16, 16);
    const std::vector<uint32_t> pixels(256, 0x336699);
    LocalValue out;
    Args args;
    // Six arguments ending in quality 2, so the frame asks for quantising, which 16 * 16 = 256
    // pixels do not allow.
    args.Real(gif).Real(0).Real(1).Real(0).Real(0).Real(2);
    EXPECT_EQ(ErrorOf([&] {
                  Gif_AddSurfacePixels(&out.value, gif, pixels.data(), 16, 16, args.Count(), args.Data());
              }),
              "Gif too small");
    EXPECT_EQ(Value_AsReal(&out.value), -1);
    // Without a quality the default quantises too; quality 0 works at any size.
    EXPECT_EQ(ErrorOf([&] { Add(gif, pixels, 16, 16, {1}); }), "Gif too small");
    EXPECT_EQ(Add(gif, pixels, 16, 16, {1, 0, 0, 0}), 0);
    // Only the quality 0 frame counts: the two refused calls left no half-added frame behind.
    EXPECT_EQ(GifWriter_FrameCount(gif), 1);
}

// A 64 x 64 frame of four flat colours in quarters.
std::vector<uint32_t> Quarters() {
    const uint32_t colours[4] = {0x1E90FF, 0x32CD32, 0x8B008B, 0xF0E68C};
    std::vector<uint32_t> pixels(64 * 64);
    // Each quarter is 32 pixels wide and high. Pixel (40, 10) gives (10 / 32) * 2 + 40 / 32 = 1,
    // the second colour.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = colours[(y / 32) * 2 + x / 32];
    return pixels;
}

// A smooth 96 x 96 gradient of many colours.
std::vector<uint32_t> Gradient() {
    std::vector<uint32_t> pixels(96 * 96);
    // Red follows x, green follows y and blue their sum, whose maximum of 95 + 95 = 190 is the
    // divisor, so every channel runs from 0 to 255. Pixel (95, 0) becomes (255, 0, 127).
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint32_t r = static_cast<uint32_t>(x * 255 / 95);
            const uint32_t g = static_cast<uint32_t>(y * 255 / 95);
            const uint32_t b = static_cast<uint32_t>((x + y) * 255 / 190);
            pixels[y * 96 + x] = r | g << 8 | b << 16;
        }
    return pixels;
}

// The largest and the mean per-channel difference between the frame and the pixels.
void ColourError(const DecodedFrame& frame, const std::vector<uint32_t>& pixels, int* largest, double* mean) {
    *largest = 0;
    // The mean is taken over all channels of all pixels, hence the division by three times the
    // pixel count. The pixels must not be empty, and the frame must have at least as many indexes,
    // in the same row order.
    double sum = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const GifColorType& c = frame.palette[frame.indexes[i]];
        const int d[3] = {std::abs(c.Red - static_cast<int>(pixels[i] & 0xFF)),
                          std::abs(c.Green - static_cast<int>(pixels[i] >> 8 & 0xFF)),
                          std::abs(c.Blue - static_cast<int>(pixels[i] >> 16 & 0xFF))};
        for (int v : d) {
            *largest = std::max(*largest, v);
            sum += v;
        }
    }
    *mean = sum / (3.0 * static_cast<double>(pixels.size()));
}

TEST_F(GifTest, QuantisedFramesKeepTheirColours) {
    const std::vector<uint32_t> quarters = Quarters();
    const std::vector<uint32_t> gradient = Gradient();
    struct Case {
        const char* name;
        const std::vector<uint32_t>* pixels;
        int side;
        double quality;
        int largestAllowed;
        double meanAllowed;
    };
    const Case cases[] = {
        {"quarters, quality 1", &quarters, 64, 1, 3, 1.0},
        {"quarters, quality 3", &quarters, 64, 3, 3, 1.0},
        // A smooth gradient has far more colours than the palette: a small mean error only
        // (the cube alone would be off by about 8 in red and green and 16 in blue).
        {"gradient, quality 2", &gradient, 96, 2, 40, 8.0},
        {"gradient, quality 3", &gradient, 96, 3, 40, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t gif = Open(c.side, c.side);
        // The corner is (0, 0) and the frame is as large as the pixels, so no outside pixels
        // distort the colour error.
        ASSERT_EQ(Add(gif, *c.pixels, c.side, c.side, {3, 0, 0, c.quality}), 0);
        const Decoded decoded = SaveAndDecode(gif);
        ASSERT_EQ(decoded.frames.size(), 1u);
        const DecodedFrame& frame = decoded.frames[0];
        ASSERT_EQ(frame.palette.size(), 256u);
        int largest = 0;
        double mean = 0;
        ColourError(frame, *c.pixels, &largest, &mean);
        EXPECT_LE(largest, c.largestAllowed);
        EXPECT_LE(mean, c.meanAllowed);
        // The palette is sorted by green and keeps the reserved black and white exactly.
        for (size_t i = 1; i < frame.palette.size(); ++i)
            EXPECT_LE(frame.palette[i - 1].Green, frame.palette[i].Green);
        // The quarters contain neither black nor white, so in those cases the two entries can come
        // only from the reserved ones, and must not be nudged by learning.
        const auto has = [&](GifColorType want) {
            return std::any_of(frame.palette.begin(), frame.palette.end(),
                               [&](const GifColorType& c2) { return SameColour(c2, want); });
        };
        EXPECT_TRUE(has(GifColorType{0, 0, 0}));
        EXPECT_TRUE(has(GifColorType{255, 255, 255}));
    }
}

TEST_F(GifTest, QuantisationIsDeterministicAndOutsidePixelsCountAsZero) {
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    const std::vector<uint32_t> gradient = Gradient();
    // Both rounds start from a newly opened GIF, so equal bytes at the end mean that nothing
    // learned in the first round carries over into the second.
    for (std::vector<uint8_t>* bytes : {&first, &second}) {
        const int32_t gif = Open(96, 96);
        // Captured 30 columns to the right: the last 30 columns fall outside the surface.
        ASSERT_EQ(Add(gif, gradient, 96, 96, {2, 30, 0, 2}), 0);
        const Decoded decoded = SaveAndDecode(gif, bytes);
        ASSERT_EQ(decoded.frames.size(), 1u);
        const DecodedFrame& frame = decoded.frames[0];
        for (int y = 0; y < 96; ++y)
            for (int x = 66; x < 96; ++x) {
                // Frame column x reads surface column x + 30, so x = 65 is the last one inside and
                // x = 66 reads column 96, the first one outside.
                const GifColorType& c = frame.palette[frame.indexes[y * 96 + x]];
                ASSERT_TRUE(SameColour(c, GifColorType{0, 0, 0})) << x << "," << y;
            }
    }
    EXPECT_EQ(first, second);
}

TEST_F(GifTest, AGifWithoutFramesIsNotWrittenAndStaysOpen) {
    const int32_t gif = Open(8, 8);
    Args args;
    args.Real(gif);
    LocalValue out;
    EXPECT_EQ(ErrorOf([&] { inttest::Call("gif_save_buffer", &out.value, nullptr, nullptr, args); }),
              "gif_save_buffer: gif 0 has no frames");
    EXPECT_EQ(Value_AsReal(&out.value), -1);
    Args save;
    save.Real(gif).Text("empty.gif");
    EXPECT_EQ(ErrorOf([&] { inttest::Call("gif_save", &out.value, nullptr, nullptr, save); }),
              "gif_save: gif 0 has no frames");
    // The refusal comes before any file is made, so not even an empty one is left in the save
    // area.
    EXPECT_FALSE(savetest::ReadFile(save_ / "empty.gif").has_value());
    // Having no frames is a recoverable error: the GIF keeps its id, and the next lines add a
    // frame and save it as usual.
    ASSERT_TRUE(GifWriter_Exists(gif));
    ASSERT_EQ(Add(gif, std::vector<uint32_t>(64, kWhite), 8, 8, {1, 0, 0, 0}), 0);
    EXPECT_EQ(SaveAndDecode(gif).frames.size(), 1u);
}

TEST_F(GifTest, ADeletedBufferIsReportedAndNeverWrittenThrough) {
    const int32_t gif = Open(8, 8);
    ASSERT_EQ(Add(gif, std::vector<uint32_t>(64, kWhite), 8, 8, {1, 0, 0, 0}), 0);
    int32_t highest = -1;
    int32_t length = 0;
    // The GIF's buffer is the only one alive, which makes the highest live index its index.
    ASSERT_EQ(Buffer_CountLive(&highest, &length), 1);
    // The script deletes the GIF's buffer and a new buffer takes its index.
    Buffer_Free(highest);
    const int32_t other = Buffer_Create(64, BUFFER_GROW, 1);
    // The test depends on the index being reused; without that the GIF would refer to an empty
    // place and not to a stranger's buffer.
    ASSERT_EQ(other, highest);
    Args args;
    args.Real(gif);
    LocalValue out;
    const std::string error =
        ErrorOf([&] { inttest::Call("gif_save_buffer", &out.value, nullptr, nullptr, args); });
    EXPECT_EQ(error, "gif_save_buffer: the buffer of gif 0 was deleted before the gif was written");
    EXPECT_EQ(Value_AsReal(&out.value), -1);
    // Nothing was written into the script's new buffer, so the writer must tell it from its own
    // although both had the same index.
    EXPECT_EQ(Buffer_Get(other)->used, 0);
    // Unlike a GIF without frames, this one is closed by the failed save, since its data is lost
    // and another try could not succeed.
    EXPECT_FALSE(GifWriter_Exists(gif));
}

TEST_F(GifTest, GifSaveWritesTheFileAndDeletesTheBuffer) {
    const int32_t gif = Open(10, 10);
    ASSERT_EQ(Add(gif, std::vector<uint32_t>(100, kRed), 10, 10, {4, 0, 0, 0}), 0);
    Args args;
    args.Real(gif).Text("anim.gif");
    EXPECT_EQ(Real("gif_save", args), 0);
    int32_t highest = -1;
    int32_t length = 0;
    // gif_save uses a buffer only on the way to the file, so none may be left over;
    // gif_save_buffer, in contrast, hands its buffer to the caller.
    EXPECT_EQ(Buffer_CountLive(&highest, &length), 0);
    EXPECT_FALSE(GifWriter_Exists(gif));
    const std::optional<std::string> file = savetest::ReadFile(save_ / "anim.gif");
    ASSERT_TRUE(file.has_value());
    const Decoded decoded = Decode(std::vector<uint8_t>(file->begin(), file->end()));
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].delay, 4);
    EXPECT_TRUE(std::all_of(decoded.frames[0].indexes.begin(), decoded.frames[0].indexes.end(),
                            [](uint8_t i) { return i == 224; }));

    // A file that cannot be written is a failure, not 0.
    const int32_t again = Open(4, 4);
    ASSERT_EQ(Add(again, std::vector<uint32_t>(16, kRed), 4, 4, {4, 0, 0, 0}), 0);
    Args bad;
    bad.Real(again).Text("");
    EXPECT_EQ(Real("gif_save", bad), -1);
    // This failure is reported on the console with a result of -1. Reading the text ends the
    // capture begun in SetUp, so the next line starts a new one for TearDown to end.
    EXPECT_NE(Console_EndCapture().find("gif_save: could not write the file"), std::string::npos);
    Console_BeginCapture();
    // The buffer is deleted after a failed write too, so repeated failures do not pile up buffers.
    EXPECT_EQ(Buffer_CountLive(&highest, &length), 0);
}

TEST_F(GifTest, IdsAndSurfacesThatDoNotExistGiveMinusOne) {
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    // The only open GIF has id 0, so -1, 3, 5 and 7 in the cases below name none.
    const int32_t gif = Open(8, 8);
    const Case cases[] = {
        {"gif_save_buffer", {-1}},
        {"gif_save_buffer", {5}},
        {"gif_save", {3}},
        {"gif_add_surface", {7, 0, 1}},
        // No surface table exists: no surface id names a surface to capture.
        {"gif_add_surface", {static_cast<double>(gif), 0, 1}},
    };
    for (const Case& c : cases) {
        Args args;
        for (double v : c.args) args.Real(v);
        EXPECT_EQ(Real(c.name, args), -1) << c.name;
    }
    std::vector<uint32_t> pixels(64, 0);
    // Goes straight to the back end with an unknown id, so the id is checked there too and not
    // just in gif_add_surface.
    EXPECT_EQ(Add(9, pixels, 8, 8, {1, 0, 0, 0}), -1);
    // The failed calls have neither added a frame to the open GIF nor closed it.
    EXPECT_EQ(GifWriter_FrameCount(gif), 0);
    EXPECT_TRUE(GifWriter_Exists(gif));
}

TEST_F(GifTest, TheGifBuiltinsExistOnlyUnderTheNewerRuntime) {
    // Undoes the registration and the header from SetUp, then registers again under the reset
    // header; without the clearing, the built-ins from SetUp would still be found.
    Function_Clear();
    Header_Reset();
    Misc_RegisterFunctions();
    for (const char* name : {"gif_open", "gif_add_surface", "gif_save", "gif_save_buffer"}) {
        int32_t id = -1;
        EXPECT_FALSE(Function_Find(name, &id)) << name;
    }
}

}  // namespace

}  // namespace gif_test
