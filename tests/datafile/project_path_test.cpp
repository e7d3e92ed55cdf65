// Paths described in a JSON project: built into the data file and read back by the runner's
// path reader, named in the generated asset header, printed by the dump; and the path faults
// refused with the JSON path of the value at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile/datafile_dump.h"
#include "datafile/project_build.h"
#include "datafile/project_header.h"
#include "datafile/project_json.h"
#include "loader/data_file.h"
#include "path/path.h"
#include "path/path_chunk.h"
#include "path/path_table.h"
#include "project_test_image.h"

namespace project_path_test {

namespace {

// Each test builds its own image from JSON text: Parse fills a Project, Build turns that into the
// bytes of a data file, and the test then examines those bytes, the header text or the dump. The
// path reader keeps its results in one process-wide table, so the ProjectPath fixture empties it
// around each test. The damage test alters bytes only after a good build, because the builder
// itself would not produce such a file.
const std::vector<std::string> kFunctions = {"qvl_Script_s"};

// Two paths: the first leaves kind, closed, precision and one speed at their defaults.
const char kGame[] = R"({
  "rooms": [{"name": "r"}],
  "paths": [
    {"name": "pth_line", "points": [{"x": 0, "y": 0}, {"x": -4.5, "y": 6, "speed": 50}]},
    {"name": "pth_loop", "kind": "smooth", "closed": true, "precision": 8,
     "points": [{"x": 0, "y": 0, "speed": 100}, {"x": 64, "y": 0, "speed": 25},
                {"x": 64, "y": 64, "speed": 200}]}
  ]
})";

// The name "game.json" is passed as the source of the text, and it is the prefix that the refusal
// test expects in front of each error.
bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error);
}

// Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
// After a failed step the test is marked as failed but goes on with whatever image holds, possibly
// nothing.
std::vector<uint8_t> Build(const std::string& json) {
    datafile::Project project;
    std::string error;
    EXPECT_TRUE(Parse(json, &project, &error)) << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(datafile::Project_BuildImage(project, &image, &error)) << error;
    return image;
}

// Hands back the text even when *ok is false, since the damage test needs to read what was printed
// about the faulty entry.
std::string Dump(const std::vector<uint8_t>& image, bool* ok) {
    std::string text;
    *ok = datafile::Datafile_Dump(image, {}, &text);
    return text;
}

// Overwrites four bytes in little-endian order, so 0x7FFFFFFF is stored as FF FF FF 7F. The at()
// call throws if the offset lies outside the image, which turns a wrong offset into a test
// failure.
void PutU32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The tests look paths up by index in the shared table, so it has to be empty before a load for
// the first path to get index 0. Freeing it again afterwards keeps these paths from reaching other
// tests in the same process.
class ProjectPath : public ::testing::Test {
protected:
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override { Path_FreeAll(); }
};

// The two points of pth_line differ by 4.5 and 6, which gives a segment of 7.5. Had the path been
// treated as closed, the way back would double that to 15.
TEST_F(ProjectPath, PathsReadBackThroughTheRunnerReader) {
    const std::vector<uint8_t> bytes = Build(kGame);
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    std::string error;
    ASSERT_TRUE(DataFile_ListChunks(image, &chunks, &error)) << error;
    const ChunkInfo* path = DataFile_FindChunk(chunks, Chunk_Id("PATH"));
    ASSERT_NE(path, nullptr);
    // The loader takes the offset and size of the payload, so the chunk's identifier and size word
    // are already behind it.
    ASSERT_TRUE(PATH_Load(image, path->payloadOffset, path->payloadSize, &error)) << error;

    ASSERT_EQ(Path_GetLength(), 2);
    EXPECT_EQ(Path_FindByName("pth_line"), 0);
    EXPECT_EQ(Path_FindByName("pth_loop"), 1);

    // Row 0 holds the values that the JSON leaves out: a straight kind, not closed, precision 4,
    // and speed 100 on the first point. Changing one of those defaults in the parser has to be
    // matched here.
    const struct {
        int32_t index;
        uint32_t kind;
        bool closed;
        uint32_t precision;
        std::vector<PathPoint> points;
    } expected[] = {
        {0, PATH_KIND_STRAIGHT, false, 4, {{0, 0, 100}, {-4.5f, 6, 50}}},
        {1, PATH_KIND_SMOOTH, true, 8, {{0, 0, 100}, {64, 0, 25}, {64, 64, 200}}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.index);
        const CPath* p = Path_Find(e.index);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetKind(), e.kind);
        EXPECT_EQ(p->GetClosed(), e.closed);
        EXPECT_EQ(p->GetPrecision(), e.precision);
        // A wrong count ends the test here, before the loop asks for points that the path may not
        // have.
        ASSERT_EQ(p->GetCount(), static_cast<int32_t>(e.points.size()));
        for (size_t k = 0; k < e.points.size(); ++k) {
            const PathPoint& got = p->GetPoint(static_cast<int32_t>(k));
            // Exact comparison works because 0, -4.5, 6 and the other values used are all
            // representable in a float without rounding.
            EXPECT_EQ(got.x, e.points[k].x) << k;
            EXPECT_EQ(got.y, e.points[k].y) << k;
            EXPECT_EQ(got.speed, e.points[k].speed) << k;
        }
    }
    // Open: the length is the one segment, with no way back to the start.
    EXPECT_FLOAT_EQ(Path_Find(0)->GetLength(), 7.5f);
}

// A missing "paths" key and an empty array must give the same result, namely no chunk at all
// rather than a chunk with a count of zero.
TEST_F(ProjectPath, OnlyAProjectWithPathsCarriesThePathChunk) {
    const std::vector<uint8_t> without = Build(R"({"rooms": [{"name": "r"}]})");
    const std::vector<uint8_t> empty = Build(R"({"rooms": [{"name": "r"}], "paths": []})");
    for (const auto* bytes : {&without, &empty}) {
        const std::vector<std::string> ids = projtest::ImageView(*bytes).ChunkIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "PATH"), 0);
    }
    // ImageView keeps only a reference to the bytes. The temporary image lives until the end of
    // this statement, and ChunkIds returns copies, so ids stays valid afterwards.
    const std::vector<std::string> ids = projtest::ImageView(Build(kGame)).ChunkIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PATH"), 1);
}

// The number after each name is the path's position in the JSON array, the same index the loaded
// table uses. Only parsing is needed, as the header is generated from the Project and not from an
// image.
TEST_F(ProjectPath, TheAssetHeaderNumbersPaths) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    const std::string text = datafile::Project_GenerateHeader(project, "assets", "game.json");
    for (const char* line :
         {"inline constexpr int32_t path_pth_line = 0;\n", "inline constexpr int32_t path_pth_loop = 1;\n",
          "inline constexpr int32_t kPathCount = 2;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST_F(ProjectPath, PathFaultsAreRefusedByPath) {
    // Some rows mark a fine line: 1.0 is refused as a kind although its value is whole, and 1e39
    // fits a double but exceeds the float range of about 3.4e38. In the row with a null y, the
    // fault reported is the speed.
    const struct {
        const char* paths;
        const char* expected;
    } cases[] = {
        {R"({"name": "p"})", "paths: expected an array"},
        {R"([7])", "paths[0]: expected an object"},
        {R"([{"kind": 0}])", "paths[0]: \"name\" is required"},
        {R"([{"name": "my path"}])", "paths[0].name: \"my path\" is not an identifier"},
        {R"([{"name": "p", "smooth": true}])", "paths[0]: unknown key \"smooth\""},
        {R"([{"name": "p"}, {"name": "p"}])", "paths[1].name: a second path named \"p\""},
        {R"([{"name": "p", "kind": 2}])", "paths[0].kind: number 2 outside 0..1"},
        {R"([{"name": "p", "kind": "curved"}])",
         "paths[0].kind: unknown path kind \"curved\" (0 or \"straight\", 1 or \"smooth\")"},
        {R"([{"name": "p", "kind": 1.0}])", "paths[0].kind: expected a whole number"},
        {R"([{"name": "p", "closed": 1}])", "paths[0].closed: expected true or false"},
        {R"([{"name": "p", "precision": 9}])", "paths[0].precision: number 9 outside 0..8"},
        {R"([{"name": "p", "precision": -1}])", "paths[0].precision: number -1 outside 0..8"},
        {R"([{"name": "p", "points": {"x": 1}}])", "paths[0].points: expected an array"},
        {R"([{"name": "p", "points": [{"x": 1}, {"x": "2"}]}])", "paths[0].points[1].x: expected a number"},
        {R"([{"name": "p", "points": [{"y": null, "speed": true}]}])",
         "paths[0].points[0].speed: expected a number"},
        {R"([{"name": "p", "points": [{"y": 1e39}]}])", "paths[0].points[0].y: number out of range"},
        {R"([{"name": "p", "points": [{"z": 0}]}])", "paths[0].points[0]: unknown key \"z\""},
    };
    // Each fragment is placed in a project whose only room is valid, so the fault must come from
    // the paths. The whole message is compared, including the index of the faulty element.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths);
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(
            Parse(std::string(R"({"rooms": [{"name": "r"}], "paths": )") + c.paths + "}", &project, &error));
        EXPECT_EQ(error, std::string("game.json: ") + c.expected);
    }
}

TEST_F(ProjectPath, TheDumpPrintsEveryPath) {
    bool ok = false;
    const std::string text = Dump(Build(kGame), &ok);
    EXPECT_TRUE(ok) << text;
    // Each block is searched for as one string, so a path's points must follow its own line
    // directly and in order.
    const char* expected[] = {
        "  2 paths\n",
        "    [0] \"pth_line\" kind 0 closed 0 precision 4 points 2\n"
        "      point 0 at 0,0 speed 100\n"
        "      point 1 at -4.5,6 speed 50\n",
        "    [1] \"pth_loop\" kind 1 closed 1 precision 8 points 3\n"
        "      point 0 at 0,0 speed 100\n"
        "      point 1 at 64,0 speed 25\n"
        "      point 2 at 64,64 speed 200\n",
    };
    for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

// A damaged point count is described, and never walked as if the points were there.
TEST_F(ProjectPath, TheDumpDescribesADamagedPointCount) {
    // The first count is the largest positive 32-bit value and the second reads as -1 when signed,
    // so the two rows reach different checks: too many points for the file, and a negative count.
    const struct {
        uint32_t count;
        const char* damage;
    } cases[] = {
        {0x7FFFFFFF, "DAMAGED: path 1: 2147483647 points do not fit in the file"},
        {0xFFFFFFFF, "DAMAGED: path 1: point count -1 is below 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::vector<uint8_t> bytes = Build(kGame);
        const projtest::ImageView view(bytes);
        // The payload starts with the path count, followed by one offset per path. Adding 8 skips
        // the count and the offset of path 0, which leaves the entry of path 1, pth_loop.
        const uint32_t entry = view.U32(view.Chunk("PATH") + 8);
        PutU32(bytes, entry + 16, c.count);
        // Starts as true so that the false expected below can only have been set by the dump.
        bool ok = true;
        const std::string text = Dump(bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(text.find(c.damage), std::string::npos) << text;
        // The fields in front of the damaged count are still printed, and the count itself is
        // shown as 0.
        EXPECT_NE(text.find("[1] \"pth_loop\" kind 1 closed 1 precision 8 points 0\n"), std::string::npos)
            << text;
        // The search begins at pth_loop because the intact pth_line before it does print its
        // points.
        EXPECT_EQ(text.find("point 0 at", text.find("pth_loop")), std::string::npos) << text;
    }
}

}  // namespace

}  // namespace project_path_test
