// Extension packages described in a JSON project: the EXTN chunk the writer makes is read
// back by the runner's own reader (names, ids, argument and result types, options decoded
// from the writer's Base64); libraries are copied beside the data file only when they are
// ELF files, and a pre-graphics initialisation becomes an options.ini section.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/value.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "extension/extension_chunk.h"
#include "extension/extension_options.h"
#include "extension/extension_package.h"
#include "loader/data_file.h"

namespace project_extension_test {

namespace {

namespace fs = std::filesystem;

// The tests take extension descriptions from JSON to the two places they end up: the EXTN chunk of
// a built image, and the files installed beside it. For the chunk, the project is parsed, built
// and read by Extension_ReadChunk into a package table that is then queried by index and by
// function name. Installation works on the parsed extensions alone and needs no image. The package
// table is shared between tests, so the fixture clears it after each one.
const std::vector<std::string> kFunctions = {"qvl_Script_s"};

// The entries cover both given and omitted members. audio_play and audio_name have no id while
// audio_mix fixes 7; only audio_play has a separate external name; only audio_name states a result
// type. The second extension has a name and nothing else, so it shows that files and options may
// be absent.
const char kGame[] = R"({
  "rooms": [{"name": "r"}],
  "extensions": [
    {"name": "Audio", "id": "audio_ext",
     "files": [{"file": "libaudio.so", "init": "audio_init", "final": "audio_final",
                "functions": [
                  {"name": "audio_play", "external": "Audio_Play", "args": ["text", "number"]},
                  {"name": "audio_name", "args": ["number"], "result": "text"},
                  {"name": "audio_mix", "id": 7, "args": ["number", "number", "number", "number", "number"]}]}],
     "options": [{"name": "bank", "kind": "text", "value": "master.bank"},
                 {"name": "volume", "kind": "number", "value": "0.75"},
                 {"name": "enabled", "kind": "bool", "value": "True"}],
     "pre_graphics_init": {"files": "libaudio.so|audio_x64.so", "arg": "fast"}},
    {"name": "Empty"}
  ]
})";

bool Parse(const std::string& json, datafile::Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error);
}

class ProjectExtension : public ::testing::Test {
protected:
    // Packages read by one test would otherwise still be counted by the next.
    void TearDown() override { Extension_ClearPackages(); }
};

TEST_F(ProjectExtension, PackagesReadBackThroughTheRunnerReader) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &project, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &bytes, &error)) << error;
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(DataFile_ListChunks(image, &chunks, &error)) << error;
    const ChunkInfo* extn = DataFile_FindChunk(chunks, Chunk_Id("EXTN"));
    ASSERT_NE(extn, nullptr);
    // The reader gets the offset and size of the payload as the chunk list reports them, along
    // with the whole image.
    ASSERT_TRUE(Extension_ReadChunk(image, extn->payloadOffset, extn->payloadSize, &error)) << error;

    ASSERT_EQ(Extension_GetPackageCount(), 2);
    // Packages keep their order in the project: "Audio" is index 0 and "Empty" is index 1.
    const CExtensionPackage* audio = Extension_GetPackage(0);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->name, "Audio");
    EXPECT_EQ(audio->idText, "audio_ext");
    ASSERT_EQ(audio->GetFileCount(), 1);
    const CExtensionFile* file = audio->GetFile(0);
    EXPECT_EQ(file->fileName, "libaudio.so");
    EXPECT_EQ(file->initFunction, "audio_init");
    EXPECT_EQ(file->finalFunction, "audio_final");
    ASSERT_EQ(file->functions.size(), 3u);

    const CExtensionFunction* play = audio->FindFunction("audio_play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->externalName, "Audio_Play");
    // Functions without an id are numbered from 0 in order, so audio_play gets 0 and audio_name
    // gets 1, while audio_mix keeps the 7 it asks for.
    EXPECT_EQ(play->id, 0);
    EXPECT_EQ(play->argumentCount, 2);
    EXPECT_EQ(play->argumentTypes[0], EXTENSION_TYPE_TEXT);
    EXPECT_EQ(play->argumentTypes[1], EXTENSION_TYPE_NUMBER);
    // No "result" is given for this function, and number is what it falls back to.
    EXPECT_EQ(play->resultType, EXTENSION_TYPE_NUMBER);
    const CExtensionFunction* name = audio->FindFunction("audio_name");
    ASSERT_NE(name, nullptr);
    // Without "external", the function's own name serves as the external name.
    EXPECT_EQ(name->externalName, "audio_name");
    EXPECT_EQ(name->id, 1);
    EXPECT_EQ(name->resultType, EXTENSION_TYPE_TEXT);
    EXPECT_EQ(audio->FindFunction("audio_mix")->id, 7);
    EXPECT_EQ(audio->FindFunction("audio_mix")->argumentCount, 5);

    // Options decode as the runner decodes them.
    LocalValue value;
    // The same LocalValue receives all three options in turn, so each result has to be checked
    // before the next call replaces it.
    Extension_GetOptionValueByIndex(0, "bank", &value.value);
    ASSERT_EQ(Value_Kind(&value.value), VALUE_STRING);
    EXPECT_STREQ(value.value.str->text, "master.bank");
    Extension_GetOptionValueByIndex(0, "volume", &value.value);
    // 0.75 has an exact binary form, so comparing for equality needs no tolerance.
    EXPECT_EQ(Value_AsReal(&value.value), 0.75);
    Extension_GetOptionValueByIndex(0, "enabled", &value.value);
    // The text "True", with its capital, becomes a real bool value and not a string or a number.
    EXPECT_EQ(Value_Kind(&value.value), VALUE_BOOL);
    EXPECT_EQ(Value_AsReal(&value.value), 1);

    EXPECT_EQ(Extension_GetPackage(1)->name, "Empty");
}

TEST_F(ProjectExtension, Base64OfTheWriterFollowsTheStandardVectors) {
    // The inputs run through all three padding cases: one byte left over gives "==", two give "=",
    // none gives no padding. The last row has bytes above 0x7F, which must be taken as unsigned:
    // FF FE splits into 111111, 111111 and 111000, that is 63, 63 and 56, or "//4=".
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {{"", ""},
                  {"f", "Zg=="},
                  {"fo", "Zm8="},
                  {"foo", "Zm9v"},
                  {"foob", "Zm9vYg=="},
                  {"foobar", "Zm9vYmFy"},
                  {"\xFF\xFE", "//4="}};
    for (const auto& c : kCases) EXPECT_EQ(datafile::ProjectExtensions_Base64(c.in), c.out) << c.in;
}

TEST_F(ProjectExtension, ProjectMistakesAreRefusedWithTheirPath) {
    // Each project is well formed except for one mistake, so the expected message can only come
    // from that. In the first, f takes id 3 and g is refused for asking for it again.
    const struct {
        const char* json;
        const char* message;
    } kCases[] = {
        {R"({"rooms": [{"name": "r"}], "extensions": [{"name": "A", "files": [{"file": "a.so",
            "functions": [{"name": "f", "id": 3}, {"name": "g", "id": 3}]}]}]})",
         "function id 3 is taken"},
        {R"({"rooms": [{"name": "r"}], "extensions": [{"name": "A", "files": [{"file": "a.so",
            "functions": [{"name": "f", "args": ["pointer"]}]}]}]})",
         "a type is \"number\" or \"text\""},
        {R"({"rooms": [{"name": "r"}], "extensions": [{"name": "A"}, {"name": "A"}]})",
         "duplicate extension name \"A\""},
        {R"({"rooms": [{"name": "r"}], "extensions": [{"name": "A", "options": [{"name": "o", "kind": "list",
            "value": "x"}]}]})",
         "an option kind is"},
    };
    for (const auto& c : kCases) {
        datafile::Project project;
        std::string error;
        EXPECT_FALSE(Parse(c.json, &project, &error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Besides the reason, the message has to carry the JSON path, which for all of these goes
        // through "extensions".
        EXPECT_NE(error.find("extensions"), std::string::npos) << error;
    }
}

TEST_F(ProjectExtension, LibrariesAreCopiedWhenTheyAreElfAndOptionsIniNamesThePreGraphicsCall) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folders.
    const fs::path root = fs::temp_directory_path() / ("runner_project_ext_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src");
    // Any ELF file stands for a library: the running test executable is one.
    fs::copy_file("/proc/self/exe", root / "src" / "built.so");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // anything tries to read it.
    std::ofstream(root / "src" / "text.so") << "not a library";

    datafile::Project project;
    std::string error;
    std::string json = kGame;
    // 21 is the length of the searched text, quotes included: 8 characters up to the space and 13
    // for the quoted name. The replacement keeps "file" and adds "source", so the library is read
    // under one name and installed under another.
    json.replace(json.find("\"file\": \"libaudio.so\""), 21,
                 R"("file": "libaudio.so", "source": "src/built.so")");
    ASSERT_TRUE(Parse(json, &project, &error)) << error;
    // "source" is resolved against root, and the out folder does not exist before this call.
    ASSERT_TRUE(datafile::ProjectExtensions_Install(project.extensions, root.string(),
                                                    (root / "out").string(), &error))
        << error;
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "libaudio.so"));
    std::ifstream ini(root / "out" / "options.ini", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
    // The whole file is compared, so this also fixes the CR LF line ends and shows that "Empty",
    // which has no pre-graphics call, gets no section.
    EXPECT_EQ(text, "[Audio]\r\nPreGraphicsInitFile=libaudio.so|audio_x64.so\r\nPreGraphicsInitArg=fast\r\n");

    // 12 is the length of "src/built.so"; the new name is one character shorter, which replace
    // allows.
    json.replace(json.find("src/built.so"), 12, "src/text.so");
    datafile::Project bad;
    // Parsing still succeeds because the library's contents are looked at only during
    // installation.
    ASSERT_TRUE(Parse(json, &bad, &error)) << error;
    EXPECT_FALSE(
        datafile::ProjectExtensions_Install(bad.extensions, root.string(), (root / "out2").string(), &error));
    EXPECT_NE(error.find("is not an ELF file"), std::string::npos) << error;
    fs::remove_all(root);
}

}  // namespace

}  // namespace project_extension_test
