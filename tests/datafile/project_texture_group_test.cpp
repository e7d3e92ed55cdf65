// Texture groups of a project: the group chunk read back by the runner's reader, pages of
// on-demand groups written to their own files under the names the runner looks for, and
// group descriptions that would write outside the output folder refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "image/texture_page_format.h"
#include "loader/table_chunks.h"
#include "loader/texture_chunk.h"
#include "project_test_image.h"
#include "sprite/texture_group.h"
#include "sprite/texture_table.h"

namespace project_texture_group_test {

namespace {

using projtest::ImageView;

// Builds projects with texture pages and checks both the image and the separate page files that
// come out of the build. Game and Page assemble the JSON, and the fixture's Build returns the
// image together with the list of files. The main test then repeats the runner's loading order:
// groups, page entries, textures, and last the step that ties texture ids to groups. Groups and
// textures live in global tables, which the fixture clears after each test.
const std::vector<std::string> kFunctions = {"qvl_Script_s"};

std::string Game(const std::string& textures) {
    return R"({"rooms": [{"name": "r0"}], "textures": )" + textures + "}";
}

// The counter gives every frame a name of its own across all calls, such as f1_0 and f1_1. Text in
// extra is inserted between two members, so it must begin with a comma.
std::string Page(int group, const std::string& extra = "") {
    static int next = 0;
    return R"({"format": "png", "width": 4, "height": 2, "group": )" + std::to_string(group) + extra +
           R"(, "frames": [{"name": "f)" + std::to_string(group) + "_" + std::to_string(next++) +
           R"(", "x": 0, "y": 0, "width": 4, "height": 2, "crop": false}]})";
}

class ProjectTextureGroupTest : public ::testing::Test {
protected:
    void TearDown() override {
        TextureGroups_Clear();
        Texture_FreeAll();
    }
    // Uses the form of Project_BuildImage that also returns page files, which are handed over in
    // memory and not written to disk.
    static bool Build(const std::string& json, std::vector<uint8_t>* bytes,
                      std::vector<datafile::ProjectPageFile>* files, std::string* error) {
        datafile::Project project;
        if (!datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, &project, error)) return false;
        return datafile::Project_BuildImage(project, bytes, files, error);
    }
};

TEST_F(ProjectTextureGroupTest, OnDemandPagesGoToTheFilesTheRunnerReads) {
    // The pages belong to groups 0, 1, 2, 1 and 0 in that order. Level and Menu are on demand
    // through "load": 1, and the last page asks for a file of its own although its group is not on
    // demand.
    const std::string json = Game(R"({"groups": [
        {"name": "Inside", "sprites": [3, 4]},
        {"name": "Level", "folder": "pages", "load": 1, "fonts": [2]},
        {"name": "Menu", "extension": ".qbpage", "load": 1}],
        "pages": [)" + Page(0) + "," + Page(1) + "," + Page(2) + "," + Page(1) + "," +
                                  Page(0, R"(, "file": true)") + "]}");
    std::vector<uint8_t> bytes;
    std::vector<datafile::ProjectPageFile> files;
    std::string error;
    ASSERT_TRUE(Build(json, &bytes, &files, &error)) << error;

    const ImageView view(bytes);
    ASSERT_LT(view.Chunk("TGIN"), view.Chunk("TXTR")) << "groups are read before the pages";
    const ImageSpan span{bytes.data(), bytes.size()};
    const uint32_t tgin = view.Chunk("TGIN");
    ASSERT_TRUE(TextureGroups_Load(span, tgin, view.U32(tgin - 4), &error)) << error;
    std::vector<uint32_t> entries;
    std::vector<int32_t> ids;
    const uint32_t tpag = view.Chunk("TPAG");
    // The entries found here are needed by TXTR_Load, which in turn fills ids with one texture id
    // per page.
    ASSERT_TRUE(TPAG_Load(span, tpag, view.U32(tpag - 4), &entries, &error)) << error;
    const uint32_t txtr = view.Chunk("TXTR");
    ASSERT_TRUE(TXTR_Load(bytes, txtr, view.U32(txtr - 4), entries, &ids, &error)) << error;
    ASSERT_EQ(ids.size(), 5u);
    // The groups were loaded before any texture id existed, so the ids are supplied now. Only then
    // can the textures be handed out to their groups.
    TextureGroups_MapTextureIds(ids);
    TextureGroups_AssignTextures();

    ASSERT_EQ(TextureGroup_Count(), 3);
    EXPECT_EQ(TextureGroup_Get(0)->loadType, 0);
    // Page 4 stays a member of group 0 even though its data is kept in a separate file.
    EXPECT_EQ(TextureGroup_Get(0)->textures, (std::vector<int32_t>{ids[0], ids[4]}));
    EXPECT_EQ(TextureGroup_Sprite(*TextureGroup_Get(0), 1), 4);
    EXPECT_STREQ(TextureGroup_Get(1)->folder, "pages");
    EXPECT_EQ(TextureGroup_Get(1)->textures, (std::vector<int32_t>{ids[1], ids[3]}));
    EXPECT_EQ(TextureGroup_Font(*TextureGroup_Get(1), 0), 2);
    EXPECT_STREQ(TextureGroup_Get(2)->extension, ".qbpage");

    // Embedded pages have a device texture from the start; the others wait for their file.
    EXPECT_NE(Texture_GetRecord(ids[0])->deviceTexture, nullptr);
    // Page 4 is on this list because of its "file" setting, not because of its group.
    for (size_t page : {1u, 2u, 3u, 4u}) EXPECT_EQ(Texture_GetRecord(ids[page])->deviceTexture, nullptr) << page;

    std::vector<std::string> paths;
    for (const datafile::ProjectPageFile& f : files) {
        paths.push_back(f.path);
        PageInfo info;
        EXPECT_TRUE(TexturePage_ReadInfo(f.bytes.data(), f.bytes.size(), &info)) << f.path;
        EXPECT_EQ(info.width, 4) << f.path;
    }
    // The number in a group's file name counts within that group: pages 1 and 3 of the project
    // become Level_0 and Level_1. Menu has no folder, so its file goes to the top of the output.
    // The last page is named after its page number, 4, and not after its group.
    EXPECT_EQ(paths, (std::vector<std::string>{"pages/Level_0.png", "Menu_0.qbpage", "pages/Level_1.png",
                                               "texture_4.qbtex"}));
    // The runner asks for exactly those names.
    for (size_t page : {1u, 2u, 3u}) {
        const TextureEntry* e = Texture_GetRecord(ids[page]);
        // Page 0 is embedded and has no file, so the path for page 1 is at position 0.
        EXPECT_EQ(TextureGroup_PageFileName(e->group, e->indexInGroup, e->pageNumber), paths[page - 1]);
    }
    EXPECT_EQ(TextureGroup_PageFileName(-1, 0, 4), paths[3]);
}

TEST_F(ProjectTextureGroupTest, GroupsThatWouldWriteOutsideTheOutputFolderAreRefused) {
    // The third folder looks harmless at its start, but it enters x, returns, and then climbs one
    // level further. The last case shows that the group's name is checked too, since it becomes
    // part of the file name.
    const char* groups[] = {
        R"({"name": "A", "folder": "../up", "load": 1})",
        R"({"name": "A", "folder": "/abs", "load": 1})",
        R"({"name": "A", "folder": "x/../../y", "load": 1})",
        R"({"name": "../A", "load": 1})",
    };
    for (const char* group : groups) {
        std::vector<uint8_t> bytes;
        std::vector<datafile::ProjectPageFile> files;
        std::string error;
        EXPECT_FALSE(Build(Game(std::string(R"({"groups": [)") + group + R"(], "pages": [)" + Page(0) + "]}"),
                           &bytes, &files, &error))
            << group;
        EXPECT_FALSE(error.empty()) << group;
    }
    std::vector<uint8_t> bytes;
    std::vector<datafile::ProjectPageFile> files;
    std::string error;
    // With a single group the only valid index is 0, so a page in group 1 is one past the end.
    EXPECT_FALSE(Build(Game(R"({"groups": [{"name": "A"}], "pages": [)" + Page(1) + "]}"), &bytes, &files, &error))
        << "a page naming a group that does not exist";
}

}  // namespace

}  // namespace project_texture_group_test
