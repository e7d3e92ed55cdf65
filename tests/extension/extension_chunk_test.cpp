// The EXTN reader: a chunk laid out word by word as the file format gives it, and damaged
// chunks that are refused with a message naming the record instead of being read past
// the end of the image.
#include "extension/extension_chunk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "extension/extension_package.h"
#include "script/image_builder_support.h"

namespace extension_chunk_test {

namespace {

using imagetest::ImageBuilder;

// Offsets of the records of the fixture chunk, for the damage cases to aim at.
struct Layout {
    uint32_t payload = 0;
    uint32_t package = 0;
    uint32_t fileList = 0;
    uint32_t file = 0;
    uint32_t play = 0;
    uint32_t wide = 0;
    uint32_t optionList = 0;
    uint32_t option = 0;
};

// Three package slots: "FMODKWS" with one file of two functions and two options, an empty
// slot, and a package with nothing but a name.
Layout BuildChunk(ImageBuilder& b) {
    Layout at;
    at.payload = b.Words({3, 0, 0, 0});
    const uint32_t id = b.Text("fmodkws_id");
    const uint32_t name = b.Text("FMODKWS");
    const uint32_t third = b.Text("third text");
    const uint32_t fileName = b.Text("fmodkws.so");
    const uint32_t initName = b.Text("fmod_init");
    const uint32_t finalName = b.Text("fmod_final");
    const uint32_t playName = b.Text("fmod_play");
    const uint32_t playExport = b.Text("FMOD_Play");
    const uint32_t wideName = b.Text("fmod_wide");
    const uint32_t volumeName = b.Text("volume");
    const uint32_t volumeValue = b.Text("MC41");  // "0.5"
    const uint32_t bareName = b.Text("Bare");

    at.play = b.Words({playName, 3, 11, 1, playExport, 2, 1, 2});
    at.wide = b.Words({wideName, 4, 11, 2, 0, 20});
    for (uint32_t i = 0; i < 20; ++i) b.Word(100 + i);
    at.file = b.Words({fileName, finalName, initName, 7, 2, at.play, at.wide});
    at.fileList = b.Words({1, at.file});
    at.option = b.Words({volumeName, volumeValue, 1});
    const uint32_t emptyOption = b.Words({0, 0, 2});
    at.optionList = b.Words({2, at.option, emptyOption});
    at.package = b.Words({id, name, third, at.fileList, at.optionList});
    const uint32_t bare = b.Words({0, bareName, 0, 0, 0});
    b.Patch(at.payload + 4, at.package);
    b.Patch(at.payload + 12, bare);
    return at;
}

class ExtensionChunkTest : public ::testing::Test {
protected:
    void TearDown() override { Extension_ClearPackages(); }
    static bool Read(ImageBuilder& b, std::string* error) {
        return Extension_ReadChunk(b.Span(), 8, 16, error);
    }
};

TEST_F(ExtensionChunkTest, ReadsPackagesFilesFunctionsAndOptions) {
    ImageBuilder b("EXTN");
    BuildChunk(b);
    std::string error;
    ASSERT_TRUE(Read(b, &error)) << error;

    ASSERT_EQ(Extension_GetPackageCount(), 3);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);
    const CExtensionPackage* fmod = Extension_GetPackage(0);
    ASSERT_NE(fmod, nullptr);
    EXPECT_EQ(fmod->idText, "fmodkws_id");
    EXPECT_EQ(fmod->name, "FMODKWS");
    EXPECT_EQ(fmod->thirdText, "third text");
    ASSERT_EQ(fmod->GetFileCount(), 1);
    const CExtensionFile* file = fmod->GetFile(0);
    EXPECT_EQ(file->fileName, "fmodkws.so");
    EXPECT_EQ(file->initFunction, "fmod_init");
    EXPECT_EQ(file->finalFunction, "fmod_final");
    EXPECT_EQ(file->kind, 7);
    ASSERT_EQ(file->functions.size(), 2u);

    const CExtensionFunction& play = *file->functions[0];
    EXPECT_EQ(play.name, "fmod_play");
    EXPECT_EQ(play.externalName, "FMOD_Play");
    EXPECT_EQ(play.id, 3);
    EXPECT_EQ(play.kind, 11);
    EXPECT_EQ(play.resultType, 1);
    EXPECT_EQ(play.argumentCount, 2);
    EXPECT_EQ(play.argumentTypes[0], 1);
    EXPECT_EQ(play.argumentTypes[1], 2);
    EXPECT_EQ(play.argumentTypes[2], 2);  // never declared: a number

    // Twenty declared arguments: the count is kept, the first 16 types with it.
    const CExtensionFunction& wide = *file->functions[1];
    EXPECT_EQ(wide.argumentCount, 20);
    EXPECT_EQ(wide.argumentTypes[0], 100);
    EXPECT_EQ(wide.argumentTypes[15], 115);
    EXPECT_EQ(wide.externalName, "");  // absent text

    ASSERT_EQ(fmod->options.size(), 2u);
    EXPECT_EQ(fmod->options[0].name, "volume");
    EXPECT_EQ(fmod->options[0].value, "MC41");
    EXPECT_EQ(fmod->options[0].kind, 1);
    EXPECT_EQ(fmod->FindOption("volume"), &fmod->options[0]);
    EXPECT_EQ(fmod->FindFunction("fmod_wide"), &wide);

    // A package without id text keeps its temporary one.
    const CExtensionPackage* bare = Extension_GetPackage(2);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->name, "Bare");
    EXPECT_EQ(bare->idText.rfind("temp", 0), 0u);
    const int number = std::stoi(bare->idText.substr(4));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 998);
    EXPECT_EQ(bare->GetFileCount(), 0);
    EXPECT_TRUE(bare->options.empty());

    EXPECT_EQ(Extension_FindByName("Bare"), 2);
    EXPECT_EQ(Extension_FindFunctionId("fmod_play"), 3);
    EXPECT_EQ(Extension_FindFunctionId("nothing"), -1);
}

// Each damage is refused: the packages read before are dropped and the message names
// the record and the field.
TEST_F(ExtensionChunkTest, DamagedChunksAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ImageBuilder&, const Layout&)> damage;
        const char* expected;
    };
    const Case cases[] = {
        {"package offset outside the image",
         [](ImageBuilder& b, const Layout& at) { b.Patch(at.payload + 4, 0xFFFFFF00u); },
         "EXTN: package 0: id text at offset 4294967040 lies outside the data file"},
        {"package count beyond the chunk", [](ImageBuilder& b, const Layout& at) { b.Patch(at.payload, 7); },
         "EXTN: package 3: package offset (word 4) lies past the end of the chunk (16 bytes)"},
        {"file list longer than the image",
         [](ImageBuilder& b, const Layout& at) { b.Patch(at.fileList, 0x10000000u); },
         "EXTN: package 0: file list makes the chunk's lists hold more entries"},
        {"file list running off the end",
         [](ImageBuilder& b, const Layout& at) { b.Patch(at.package + 12, b.Word(5)); },
         "EXTN: package 0: file list has 5 entries at offset"},
        {"absent file record", [](ImageBuilder& b, const Layout& at) { b.Patch(at.fileList + 4, 0); },
         "EXTN: package 0, file 0: file record is absent"},
        {"absent function record", [](ImageBuilder& b, const Layout& at) { b.Patch(at.file + 24, 0); },
         "EXTN: package 0, file 0, function 1: function record is absent"},
        {"text without its end",
         [](ImageBuilder& b, const Layout& at) {
             const uint32_t text = b.Word(0x41414141);
             b.Patch(at.play, text);
         },
         "EXTN: package 0, file 0, function 0: function name text at offset"},
        {"negative function id", [](ImageBuilder& b, const Layout& at) { b.Patch(at.play + 4, 0xFFFFFFFFu); },
         "EXTN: package 0, file 0, function 0: function id is -1, outside 0 to 1048575"},
        {"huge function id", [](ImageBuilder& b, const Layout& at) { b.Patch(at.wide + 4, 0x7FFFFFFF); },
         "EXTN: package 0, file 0, function 1: function id is 2147483647, outside 0 to 1048575"},
        {"argument types past the end",
         [](ImageBuilder& b, const Layout& at) {
             // A function of three arguments whose types would lie past the end of the image.
             b.Patch(at.file + 20, b.Words({0, 1, 0, 2, 0, 3}));
         },
         "EXTN: package 0, file 0, function 0: argument type at offset"},
        {"option record outside the image",
         [](ImageBuilder& b, const Layout& at) { b.Patch(at.optionList + 8, 0xFFFFFFF0u); },
         "EXTN: package 0, option 1: option name at offset 4294967280 lies outside"},
        {"records pointing back at themselves",
         [](ImageBuilder& b, const Layout& at) {
             // 200 file entries that are all the same file, whose function list is 200 entries
             // of the same function: far more records than the image could hold.
             const uint32_t file = b.Words({0, 0, 0, 0, 200});
             for (int i = 0; i < 200; ++i) b.Word(at.play);
             const uint32_t list = b.Word(200);
             for (int i = 0; i < 200; ++i) b.Word(file);
             b.Patch(at.package + 12, list);
         },
         "EXTN: package 0, file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good chunk first, so a refused one must also drop what was there.
        ImageBuilder good("EXTN");
        BuildChunk(good);
        ASSERT_TRUE(Read(good, nullptr));
        ASSERT_EQ(Extension_GetPackageCount(), 3);

        ImageBuilder b("EXTN");
        const Layout at = BuildChunk(b);
        c.damage(b, at);
        std::string error;
        EXPECT_FALSE(Read(b, &error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_EQ(Extension_GetPackageCount(), 0);
    }
}

TEST_F(ExtensionChunkTest, APayloadOutsideTheImageIsRefused) {
    ImageBuilder b("EXTN");
    BuildChunk(b);
    std::string error;
    EXPECT_FALSE(Extension_ReadChunk(b.Span(), 8, b.Here(), &error));
    EXPECT_EQ(error.rfind("EXTN: chunk payload does not lie inside the data file", 0), 0u) << error;
    EXPECT_FALSE(Extension_ReadChunk(ImageSpan{}, 0, 0, &error));
    // An empty chunk (count 0) is a valid chunk without packages.
    ImageBuilder empty("EXTN");
    empty.Word(0);
    EXPECT_TRUE(Extension_ReadChunk(empty.Span(), 8, 4, &error)) << error;
    EXPECT_EQ(Extension_GetPackageCount(), 0);
}

}  // namespace

}  // namespace extension_chunk_test
