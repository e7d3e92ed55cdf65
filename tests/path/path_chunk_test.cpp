// The PATH reader over images written by the data-file writer: the table it fills, and the
// damaged entries it refuses without reading outside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "datafile/chunk_path.h"
#include "path/path.h"
#include "path/path_chunk.h"
#include "path/path_table.h"

namespace path_chunk_test {

namespace {

using datafile::PathChunk;
using datafile::PathEntry;

// A built image and the place of its PATH payload.
struct Built : ChunkImage {
    explicit Built(ChunkImage image) : ChunkImage(std::move(image)) {}
    bool Load(std::string* error) { return PATH_Load(Span(), payload, payloadSize, error); }
};

Built Build(const PathChunk& chunk) {
    datafile::ImageBuilder builder;
    datafile::Path_Encode(builder, chunk);
    return Built(ChunkImage_Build(builder, "PATH"));
}

PathEntry Entry(const char* name, uint32_t kind, bool closed, uint32_t precision,
                std::vector<datafile::PathPointEntry> points) {
    PathEntry e;
    e.name = name;
    e.kind = kind;
    e.closed = closed;
    e.precision = precision;
    e.points = std::move(points);
    return e;
}

class PathChunkTest : public ::testing::Test {
protected:
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override { Path_FreeAll(); }
};

TEST_F(PathChunkTest, TheReaderFillsTheTableByIndex) {
    PathChunk chunk;
    chunk.paths.push_back(Entry("pth_line", 0, false, 4, {{0, 0, 100}, {30, 40, 50}}));
    chunk.paths.push_back(std::nullopt);
    chunk.paths.push_back(Entry("pth_loop", 1, true, 3, {{0, 0, 100}, {64, 0, 100}, {64, 64, 100}}));
    chunk.paths.push_back(Entry("pth_odd_kind", 7, true, 100, {{1, 1, 100}, {2, 1, 100}}));
    Built built = Build(chunk);
    std::string error;
    ASSERT_TRUE(built.Load(&error)) << error;

    EXPECT_EQ(Path_GetLength(), 4);
    EXPECT_EQ(Path_GetCapacity(), 4);
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_FindByName("pth_loop"), 2);
    EXPECT_STREQ(Path_GetName(0), "pth_line");

    const CPath* line = Path_Find(0);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->GetClosed());
    EXPECT_EQ(line->GetLength(), 50.0f) << "computed on loading";
    EXPECT_EQ(line->GetPoint(1).speed, 50.0f);

    const CPath* loop = Path_Find(2);
    EXPECT_EQ(loop->GetKind(), PATH_KIND_SMOOTH);
    EXPECT_EQ(loop->GetPrecision(), 3u);
    EXPECT_GT(loop->GetComputed().size(), 4u);

    // A kind other than 0 and 1 is kept but followed as straight; a precision above 8 is
    // read as 8 so a smooth path's subdivision stays bounded.
    const CPath* odd = Path_Find(3);
    EXPECT_EQ(odd->GetKind(), 7u);
    EXPECT_EQ(odd->GetComputed().size(), 3u);
    EXPECT_EQ(odd->GetPrecision(), 8u);
}

TEST_F(PathChunkTest, AnEmptyChunkGivesAnEmptyTableAndReplacesAnEarlierOne) {
    Path_Add();
    Built built = Build(PathChunk{});
    std::string error;
    ASSERT_TRUE(built.Load(&error)) << error;
    EXPECT_EQ(Path_GetLength(), 0);
    std::vector<uint8_t> none(8, 0);
    EXPECT_TRUE(PATH_Load(ImageSpan{none.data(), none.size()}, 8, 0, &error)) << "an empty payload";
}

TEST_F(PathChunkTest, DamagedEntriesAreRefusedAndLeaveTheTableEmpty) {
    PathChunk chunk;
    chunk.paths.push_back(Entry("a", 0, false, 4, {{0, 0, 100}, {10, 0, 100}}));
    chunk.paths.push_back(Entry("b", 1, true, 4, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}}));
    const Built good = Build(chunk);
    const uint32_t last = good.Entry(1);
    const uint32_t size = static_cast<uint32_t>(good.bytes.size());

    struct Case {
        const char* name;
        uint32_t at;  // file offset of the word to change
        uint32_t value;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"count past the entries", good.payload, 3, "path 2"},
        {"count huge", good.payload, 0xFFFFFFFF, "path count"},
        {"entry outside the file", good.payload + 8, size - 2, "path 1"},
        {"name outside the file", last, size + 100, "name"},
        {"negative point count", last + 16, 0x80000000, "point count"},
        {"point count past the file", last + 16, (size - last) / 12 + 1, "points"},
        {"point count far past the file", last + 16, 0x7FFFFFFF, "points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built bad = good;
        bad.Patch(c.at, c.value);
        Path_Add();
        std::string error;
        EXPECT_FALSE(bad.Load(&error));
        EXPECT_EQ(error.rfind("damaged data file: PATH: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(Path_GetLength(), 0);
    }
}

TEST_F(PathChunkTest, EntriesThatShareTheirPointsCannotMultiplyThem) {
    // Every entry names the same record: the points count against the image's budget once
    // per entry, so a table of many such entries is refused rather than built.
    PathChunk chunk;
    std::vector<datafile::PathPointEntry> points(200, {1, 2, 100});
    chunk.paths.push_back(Entry("big", 0, false, 4, points));
    for (int i = 0; i < 200; ++i) chunk.paths.push_back(Entry("x", 0, false, 4, {}));
    Built built = Build(chunk);
    for (uint32_t i = 1; i <= 200; ++i) built.Patch(built.payload + 4 + 4 * i, built.Entry(0));
    std::string error;
    EXPECT_FALSE(built.Load(&error));
    EXPECT_NE(error.find("more entries than the data file has room for"), std::string::npos) << error;
}

}  // namespace

}  // namespace path_chunk_test
