// Vector artwork bytes: the header forms and format versions, gradient colours, run-length
// masks, palette and raw bitmaps, and damaged data refused with a message (every cut of a
// valid block, and each count or index that could send the drawing past its arrays).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/vector_writer.h"
#include "sprite/vector_data.h"

namespace vector_data_test {

namespace {

using datafile::Vector_Encode;
using datafile::VectorDataDef;

// A square with a fill fringe (edges and normals) and a line part, in the given format.
VectorDataDef Fringed(int32_t format) {
    // The fill has four vertices and the line part three. The fringe arrays must agree with that:
    // two normal components per vertex, so 8 and 6 values, and edges as pairs of vertex indices.
    // They are filled whatever the format, which lets the tests see what a version leaves out.
    VectorDataDef d = datafile::Vector_Square(4, 0xFF0000FFu);
    d.formatVersion = format;
    auto& sub = d.items[0].subshapes[0];
    sub.lineColours = {0xFF00FF00u};
    auto& mesh = sub.meshes[0];
    mesh.lineStyle = 0;
    mesh.lineVertices = {0, 0, 10, 0, 0, 10};
    mesh.lineTriangles = {0, 1, 2};
    mesh.fillEdges = {0, 1, 1, 2};
    mesh.fillNormals = {0, -1, 0, -1, 1, 0, 1, 0};
    mesh.lineEdges = {0, 1};
    mesh.lineNormals = {0, 1, 0, 1, 0, 1};
    return d;
}

bool Read(const std::vector<uint8_t>& bytes, VectorData* out, std::string* error = nullptr) {
    std::string ignored;
    return VectorData_Read(bytes.data(), bytes.size(), out, error != nullptr ? error : &ignored);
}

TEST(VectorData, FormatVersionsReadOnlyTheFringeCountsTheyHave) {
    const struct {
        int32_t format;
        size_t fillEdges, fillNormals, lineEdges, lineNormals;
    } cases[] = {
        {4, 0, 0, 0, 0},  // short header: no fringe counts at all
        {5, 4, 8, 0, 0},  // fill fringes only
        {6, 4, 8, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        VectorData v;
        ASSERT_TRUE(Read(Vector_Encode(Fringed(c.format)), &v));
        EXPECT_EQ(v.formatVersion, c.format);
        const VectorMesh& m = v.items[0].subshapes[0].meshes[0];
        // The square's side of 4 is stored as 4 x 20 = 80, and the vertices stay in that unit. The
        // bounds checked below are divided by 20 and give 4 again.
        EXPECT_EQ(m.fillVertices, (std::vector<float>{0, 0, 80, 0, 80, 80, 0, 80}));
        EXPECT_EQ(m.fillTriangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(m.lineTriangles.size(), 3u);
        EXPECT_EQ(m.fillEdges.size(), c.fillEdges);
        EXPECT_EQ(m.fillNormals.size(), c.fillNormals);
        EXPECT_EQ(m.lineEdges.size(), c.lineEdges);
        EXPECT_EQ(m.lineNormals.size(), c.lineNormals);
        EXPECT_EQ(v.timeline.frameCount, 1);
        EXPECT_FLOAT_EQ(v.timeline.bounds[1], 4.0f) << "bounds are twentieths";
    }
}

TEST(VectorData, TopBitHeaderGivesTheTablesLengthAndTheVersionFollows) {
    VectorDataDef d = datafile::Vector_Square(2, 0xFFFFFFFFu);
    d.formatVersion = 5;
    d.jpegTables.assign(16, 0xAB);
    const std::vector<uint8_t> bytes = Vector_Encode(d);
    // The first word is 0x80000010, stored low byte first: the top bit is the mark and the rest is
    // the length, 16.
    ASSERT_EQ(bytes[0], 16);
    ASSERT_EQ(bytes[3], 0x80);
    VectorData v;
    ASSERT_TRUE(Read(bytes, &v));
    EXPECT_EQ(v.formatVersion, 5);
    EXPECT_EQ(v.jpegTables, std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ(v.items.size(), 1u);
}

TEST(VectorData, DisplayItemColoursAreReorderedAndTheEdgeAdditionDropsItsFirstComponent) {
    VectorDataDef d = datafile::Vector_Square(2, 0xFFFFFFFFu);
    auto& p = d.frames[0].items[0];
    // The components within each group differ, so a swapped pair would show in the comparisons
    // below.
    p.multiply[0] = 10, p.multiply[1] = 20, p.multiply[2] = 30, p.multiply[3] = 40;
    p.add[0] = 1, p.add[1] = 2, p.add[2] = 3, p.add[3] = 4;
    p.clipDepth = 7;
    VectorData v;
    ASSERT_TRUE(Read(Vector_Encode(d), &v));
    const VectorDisplayItem& item = v.timeline.frames[0].items[0];
    EXPECT_EQ(std::vector<int32_t>(item.multiply, item.multiply + 4), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(std::vector<int32_t>(item.add, item.add + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int32_t>(item.edgeAdd, item.edgeAdd + 4), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(item.clipDepth, 7);
    EXPECT_TRUE(item.present);
}

TEST(VectorData, GradientColourAtARatio) {
    const uint32_t a = 0xFF0000FFu, b = 0x80FF0000u;
    VectorFillStyle two;
    two.stops = {{0, a}, {255, b}};
    VectorFillStyle one;
    one.stops = {{100, 0x12345678u}};
    VectorFillStyle none;
    VectorFillStyle middle;  // stops at 64 and 192
    // Ratio 128 lies halfway: (128 - 64) x 256 / (192 - 64) = 128, the same weight as in the
    // two-stop case. The top byte is then 127 from 0xFF plus 64 from 0x80, which is 191 or 0xBF.
    middle.stops = {{64, a}, {192, b}};
    const struct {
        const VectorFillStyle* g;
        int32_t ratio;
        uint32_t expected;
    } cases[] = {
        {&two, 0, a},
        {&two, 255, b},
        {&two, -40, a},
        {&two, 900, b},
        // e = 128 x 256 / 255 = 128: each channel half of each end, rounded down per end.
        {&two, 128, 0xBF7F007Fu},
        {&one, 0, 0x12345678u},
        {&one, 100, 0x12345678u},
        {&one, 255, 0x12345678u},
        {&none, 50, 0u},
        {&middle, 10, a},   // below the first stop
        {&middle, 200, b},  // past the last
        {&middle, 128, 0xBF7F007Fu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(VectorGradient_Sample(*c.g, c.ratio), c.expected);
    }
}

TEST(VectorData, MaskRunsDecodeIntoRowsOfBits) {
    // 0x00: one empty pixel; 0x85: six solid ones; the rest of the row stays empty.
    std::vector<uint8_t> out(1);
    // The top bit of a run byte says solid or empty and the low seven bits hold the length less
    // one, so 0x85 is 5 + 1 = 6 solid pixels. The leftmost pixel is the highest bit: 01111110 is
    // 0x7E.
    VectorMask_Decode({0x00, 0x85}, 8, 1, out.data());
    EXPECT_EQ(out[0], 0x7E);
    // Runs cross rows without padding, and a run past the last pixel is cut.
    std::vector<uint8_t> grid(2 * 3);
    // The grid has 30 pixels in rows of two bytes. The first two runs use 2 + 10 = 12, so just 18
    // of the last run's 128 are drawn.
    VectorMask_Decode({0x81, 0x09, 0xFF}, 10, 3, grid.data());
    // Row 0: pixels 0-1 solid, 2-9 empty. Row 1: pixels 0-1 empty (10 empty in all), then
    // the 128-pixel run fills the rest and stops at the end.
    EXPECT_EQ(grid[0], 0xC0);
    EXPECT_EQ(grid[1], 0x00);
    EXPECT_EQ(grid[2], 0x3F);
    // Pixels 8 and 9 are the top two bits. The six bits below them belong to no pixel and stay
    // zero.
    EXPECT_EQ(grid[3], 0xC0);
    EXPECT_EQ(grid[4], 0xFF);
    EXPECT_EQ(grid[5], 0xC0);
}

TEST(VectorData, PaletteAndRawBitmapsSwapTheirChannels) {
    VectorItem palette;
    palette.bitmapKind = 5;
    palette.width = 2, palette.height = 2;
    // Rows padded to 4 bytes; index 2 is past the two palette entries.
    palette.data = {0, 1, 9, 9, 1, 2, 9, 9};
    // Each entry is four bytes, and the first and third change places on output: 10, 20, 30, 40
    // comes out as 30, 20, 10, 40. An index without an entry gives four zeros. The 9s above are
    // row padding and must not turn into pixels.
    palette.palette = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(VectorBitmap_Unpack(palette, &rgba));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80, 70, 60, 50, 80, 0, 0, 0, 0}));
    // Row 1 starts at byte 4 and needs bytes 4 and 5.
    palette.data.resize(5);  // the last row is one byte short
    EXPECT_FALSE(VectorBitmap_Unpack(palette, &rgba));

    VectorItem raw;
    raw.bitmapKind = 9;
    raw.width = 1, raw.height = 1;
    raw.data = {1, 2, 3, 4};
    ASSERT_TRUE(VectorBitmap_Unpack(raw, &rgba));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{3, 2, 1, 4}));
    // Two pixels need 8 bytes, and the data still has 4.
    raw.width = 2;
    EXPECT_FALSE(VectorBitmap_Unpack(raw, &rgba));
}

TEST(VectorData, EveryCutOfAValidBlockIsRefused) {
    VectorDataDef d = Fringed(6);
    d.maskWidth = 4, d.maskHeight = 4;
    // 0x8F is 15 + 1 = 16 solid pixels, exactly the 4 x 4 mask.
    d.maskRuns = {{0x8F}};
    const std::vector<uint8_t> bytes = Vector_Encode(d);
    VectorData v;
    ASSERT_TRUE(Read(bytes, &v));
    // Lengths rise in steps of four from an empty block and stop at least four bytes short of the
    // whole. At the first cut v still holds the good read, so the check for empty items proves
    // that a refusal clears the output.
    for (size_t n = 0; n + 4 <= bytes.size(); n += 4) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error;
        EXPECT_FALSE(Read(cut, &v, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_TRUE(v.items.empty());
    }
}

TEST(VectorData, CountsAndIndicesThatDoNotFitAreRefused) {
    // Applies one case's change to a fresh valid block, so that a refusal can be put down to that
    // change.
    auto with = [](auto change) {
        VectorDataDef d = Fringed(6);
        change(d);
        return Vector_Encode(d);
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Text the error must contain. It shows that the intended check refused the block and not
        // some other one.
        const char* message;
    } cases[] = {
        {"triangle index past the vertices",
         with([](VectorDataDef& d) { d.items[0].subshapes[0].meshes[0].fillTriangles[4] = 4; }),
         "names vertex 4 of 4"},
        {"fringe edge past the vertices",
         with([](VectorDataDef& d) { d.items[0].subshapes[0].meshes[0].fillEdges[3] = 70000; }),
         "names vertex 4464 of 4"},  // 70,000 used as a 16-bit value
        {"normals not one per vertex",
         with([](VectorDataDef& d) { d.items[0].subshapes[0].meshes[0].fillNormals.resize(6); }),
         "not one per fill vertex"},
        {"negative vertex count",
         with([](VectorDataDef& d) { d.items[0].subshapes[0].meshes[0].fillVertexCountWord = -1; }),
         "negative"},
        {"vertex count beyond the data",
         with([](VectorDataDef& d) { d.items[0].subshapes[0].meshes[0].fillVertexCountWord = 0x10000000; }),
         "more than the data holds"},
        {"display item naming no item", with([](VectorDataDef& d) { d.frames[0].items[0].item = 1; }),
         "names item 1 of 1"},
        {"mask too large", with([](VectorDataDef& d) {
             // The run covers a single pixel, yet the message must name the mask's size and not
             // its runs.
             d.maskWidth = 100000, d.maskHeight = 1;
             d.maskRuns = {{0x80}};
         }),
         "mask size"},
        {"bitmap too large", with([](VectorDataDef& d) {
             datafile::VectorItemDef bitmap;
             bitmap.type = 2;
             // The width is 1,048,576 pixels with no data behind it, and it is the size that must
             // be reported.
             bitmap.width = 1 << 20, bitmap.height = 1;
             d.items.push_back(bitmap);
         }),
         "bitmap size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VectorData v;
        std::string error;
        EXPECT_FALSE(Read(c.bytes, &v, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // An absent display entry may name anything: it is never drawn.
    VectorData v;
    EXPECT_TRUE(Read(with([](VectorDataDef& d) {
                         // Index 99 is as far out of range as the refused item 1 of 1 above, but
                         // here the entry is marked absent and the block must still be read.
                         d.frames[0].items[0].present = false;
                         d.frames[0].items[0].item = 99;
                     }),
                     &v));
    // With no bytes and no place for a message, the reader has to return false without writing
    // through the null error pointer.
    EXPECT_FALSE(VectorData_Read(nullptr, 0, &v, nullptr));
}

TEST(VectorData, ABitmapFillNamesTheFirstItemWithItsId) {
    VectorDataDef d = datafile::Vector_Square(2, 0);
    datafile::VectorItemDef bitmap;
    bitmap.type = 2;
    bitmap.id = 7;
    bitmap.width = bitmap.height = 1;
    bitmap.data = {0, 0, 0, 255};
    // The square is item 0, so the two bitmaps with id 7 become items 1 and 2, and the fill must
    // resolve to 1.
    d.items.push_back(bitmap);
    d.items.push_back(bitmap);
    datafile::VectorFillDef fill;
    fill.type = 3;
    fill.bitmapId = 7;
    d.items[0].subshapes[0].fills.push_back(fill);
    fill.bitmapId = 8;  // no such item
    // Fill 0 is the square's own, which puts the added fills at 1 and 2. An unknown id gives -1
    // and does not make the block invalid.
    d.items[0].subshapes[0].fills.push_back(fill);
    VectorData v;
    ASSERT_TRUE(Read(Vector_Encode(d), &v));
    EXPECT_EQ(v.items[0].subshapes[0].fillStyles[1].bitmapItem, 1);
    EXPECT_EQ(v.items[0].subshapes[0].fillStyles[2].bitmapItem, -1);
    EXPECT_EQ(v.items[1].data, (std::vector<uint8_t>{0, 0, 0, 255}));
}

}  // namespace

}  // namespace vector_data_test
