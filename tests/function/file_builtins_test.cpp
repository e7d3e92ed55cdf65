// The file group's built-ins called through the built-in table as game code calls them,
// in a fixture with a game folder (the bundle), a save area and an outside folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/value.h"
#include "function/function_file.h"
#include "function/function_http.h"
#include "function/function_registry.h"
#include "io/file_call_support.h"
#include "io/file_handle.h"
#include "io/save_area_fixture.h"
#include "run/command_line.h"
#include "support/ds_grid.h"
#include "support/ds_registry.h"

namespace file_builtins_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;
namespace fs = std::filesystem;
using filetest::Call;
using filetest::Number;
using filetest::Text;

// Tests here reach the handlers by name through Call, Number and Text, so registration and
// argument passing are exercised together with the file code. The built-in table, the find search
// and the ds tables live outside the fixture object, which is why they are reset on both sides of
// a test.
class FileBuiltinsTest : public savetest::SaveAreaFixture {
protected:
    // The base fixture runs first. The table is cleared before File_Register because the registry
    // accepts a repeated name as a new entry, so a second registration on top of the first would
    // break the count of 64 and the ids.
    void SetUp() override {
        SaveAreaFixture::SetUp();
        Function_Clear();
        File_Register();
        File_FindReset();
        DsTables_ResetForTest();
    }
    // Undoes the setup in reverse. Handles a test left open are closed before the base fixture's
    // own teardown, while the folders they belong to are still the fixture's.
    void TearDown() override {
        File_CloseAll();
        File_FindReset();
        DsTables_ResetForTest();
        Function_Clear();
        SaveAreaFixture::TearDown();
    }

    // Every name file_find_first and file_find_next give for a pattern, in order.
    static std::vector<std::string> FindAll(const char* pattern, double attributes) {
        std::vector<std::string> names;
        // An empty string is the end marker for both built-ins, so a pattern without matches never
        // enters the body. The search is not closed here; the next file_find_first starts from
        // whatever state this one left.
        for (std::string name = Text("file_find_first", {pattern, attributes}); !name.empty();
             name = Text("file_find_next", {}))
            names.push_back(name);
        return names;
    }
};

TEST_F(FileBuiltinsTest, RegistersTheGroupInTableOrder) {
    // A row's position is its expected id, for example 0 for file_bin_open and 55 for
    // http_request. Inserting a built-in in the middle shifts the ids behind it, so this list must
    // change together with the registrar. json_encode and json_stringify carry -1 in place of a
    // fixed argument count.
    const std::pair<const char*, int> order[] = {
        {"file_bin_open", 2},
        {"file_bin_rewrite", 1},
        {"file_bin_close", 1},
        {"file_bin_position", 1},
        {"file_bin_size", 1},
        {"file_bin_seek", 2},
        {"file_bin_read_byte", 1},
        {"file_bin_write_byte", 2},
        {"file_text_open_from_string", 1},
        {"file_text_open_read", 1},
        {"file_text_open_write", 1},
        {"file_text_open_append", 1},
        {"file_text_close", 1},
        {"file_text_read_string", 1},
        {"file_text_read_real", 1},
        {"file_text_readln", 1},
        {"file_text_eof", 1},
        {"file_text_eoln", 1},
        {"file_text_write_string", 2},
        {"file_text_write_real", 2},
        {"file_text_writeln", 1},
        {"file_exists", 1},
        {"file_delete", 1},
        {"file_rename", 2},
        {"file_copy", 2},
        {"directory_exists", 1},
        {"directory_create", 1},
        {"directory_destroy", 1},
        {"file_find_first", 2},
        {"file_find_next", 0},
        {"file_find_close", 0},
        {"file_attributes", 2},
        {"filename_name", 1},
        {"filename_path", 1},
        {"filename_dir", 1},
        {"filename_drive", 1},
        {"filename_ext", 1},
        {"filename_change_ext", 2},
        {"parameter_count", 0},
        {"parameter_string", 1},
        {"environment_get_variable", 1},
        {"ini_open_from_string", 1},
        {"ini_open", 1},
        {"ini_close", 0},
        {"ini_read_string", 3},
        {"ini_read_real", 3},
        {"ini_write_string", 3},
        {"ini_write_real", 3},
        {"ini_key_exists", 2},
        {"ini_section_exists", 1},
        {"ini_key_delete", 2},
        {"ini_section_delete", 1},
        {"http_post_string", 2},
        {"http_get", 1},
        {"http_get_file", 2},
        {"http_request", 4},
        {"http_get_request_crossorigin", 0},
        {"http_set_request_crossorigin", 1},
        {"json_encode", -1},
        {"json_decode", 1},
        {"json_stringify", -1},
        {"json_parse", 1},
        {"zip_unzip", 2},
        {"load_csv", 1},
    };
    // An assertion, not an expectation, because the loop dereferences each entry and
    // Function_GetEntry gives null for an id past the end.
    ASSERT_EQ(Function_GetCount(), 64);
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_STREQ(Function_GetEntry(i)->name, order[i].first) << i;
        EXPECT_EQ(Function_GetEntry(i)->argumentCount, order[i].second) << order[i].first;
    }
    // The HTTP block's slots hold the request built-ins.
    int32_t id = -1;
    // Looks the slot up by name and compares the handler itself, since the loop above checks names
    // and counts but not which function sits behind them.
    ASSERT_TRUE(Function_Find("http_request", &id));
    EXPECT_EQ(Function_GetEntry(id)->handler, &F_HttpRequest);
}

TEST_F(FileBuiltinsTest, ExistsDeleteAndRenameWorkOnTheSaveAreaOnly) {
    // One file in each folder: file_exists must see both, while the delete and rename below may
    // touch just the one in the save area.
    WriteFile(game_ / "bundle.txt", "b");
    WriteFile(save_ / "saved.txt", "s");
    EXPECT_EQ(Number("file_exists", {"bundle.txt"}), 1);
    EXPECT_EQ(Number("file_exists", {"saved.txt"}), 1);
    EXPECT_EQ(Number("file_exists", {"missing.txt"}), 0);

    EXPECT_EQ(Number("file_delete", {"bundle.txt"}), 0) << "bundle files are never deleted";
    EXPECT_TRUE(fs::exists(game_ / "bundle.txt"));
    EXPECT_EQ(Number("file_delete", {"saved.txt"}), 1);
    EXPECT_FALSE(fs::exists(save_ / "saved.txt"));

    WriteFile(save_ / "old.txt", "o");
    WriteFile(save_ / "taken.txt", "t");
    EXPECT_EQ(Number("file_rename", {"old.txt", "taken.txt"}), 0) << "an existing target is not replaced";
    EXPECT_EQ(Number("file_rename", {"old.txt", "new.txt"}), 1);
    EXPECT_EQ(ReadFile(save_ / "new.txt"), "o");
    // Rename has three outcomes: 1 when done, 0 when the target name is taken, and undefined when
    // the source is not in the save area. The kind is checked through Call because a numeric 0
    // would hide the difference between the last two.
    EXPECT_EQ(Call("file_rename", {"bundle.txt", "x.txt"}).kind, VALUE_UNDEFINED)
        << "without the old file in the save area there is no result";
    EXPECT_TRUE(fs::exists(game_ / "bundle.txt"));
}

TEST_F(FileBuiltinsTest, CopyTakesTheSaveAreaFirstThenTheBundle) {
    // With 4,096-byte pieces, 10,000 bytes make two full pieces and a last one of 1,808, so a loop
    // that drops or pads the short tail fails the comparison.
    WriteFile(game_ / "data" / "level.txt", std::string(10000, 'L'));  // several 4,096-byte pieces
    // Source and target share a name but not a file: the source is found in the bundle and the
    // target is written in the save area. Success is 0 here and failure is -1, unlike the 1 and 0
    // of the neighbouring built-ins.
    EXPECT_EQ(Number("file_copy", {"data/level.txt", "data/level.txt"}), 0);
    EXPECT_EQ(ReadFile(save_ / "data" / "level.txt"), std::string(10000, 'L'));
    EXPECT_EQ(ReadFile(game_ / "data" / "level.txt"), std::string(10000, 'L'));

    // Now both folders hold the name with different contents, so the copied text shows which one
    // was read. The target's folders copy/deep do not exist yet and have to be made by the copy.
    WriteFile(save_ / "data" / "level.txt", "changed");
    EXPECT_EQ(Number("file_copy", {"data/level.txt", "copy/deep/l.txt"}), 0);
    EXPECT_EQ(ReadFile(save_ / "copy" / "deep" / "l.txt"), "changed") << "the save area's copy wins";
    // Here source and target are the same file. Opening the target for writing before the source
    // is read would cut it to nothing, which the next check would show.
    EXPECT_EQ(Number("file_copy", {"copy/deep/l.txt", "copy/deep/l.txt"}), 0);
    EXPECT_EQ(ReadFile(save_ / "copy" / "deep" / "l.txt"), "changed") << "a copy onto itself keeps the file";

    Console_BeginCapture();
    EXPECT_EQ(Number("file_copy", {"nowhere.txt", "x.txt"}), -1);
    EXPECT_EQ(Console_EndCapture(), "Unable to open source file nowhere.txt\n");
    // A failed open of the source must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(save_ / "x.txt"));
}

TEST_F(FileBuiltinsTest, DirectoriesAreMadeAndFoundInTheSaveAreaThenTheBundle) {
    fs::create_directories(game_ / "levels");
    EXPECT_EQ(Number("directory_exists", {"levels"}), 1);
    EXPECT_EQ(Number("directory_exists", {"nothing"}), 0);
    // None of a, a/b and a/b/c exists beforehand, so one call has to create the missing parents as
    // well.
    EXPECT_EQ(Number("directory_create", {"a/b/c"}), 1);
    EXPECT_TRUE(fs::is_directory(save_ / "a" / "b" / "c"));
    EXPECT_EQ(Number("directory_exists", {"a/b"}), 1);
    // The file sits at the deepest level, so the destroy succeeds only if it removes contents
    // recursively and not just an empty folder. The save area itself must remain afterwards.
    WriteFile(save_ / "a" / "b" / "c" / "f.txt", "x");
    Call("directory_destroy", {"a"});
    EXPECT_FALSE(fs::exists(save_ / "a"));
    EXPECT_TRUE(fs::is_directory(save_));
}

TEST_F(FileBuiltinsTest, DirectoryDestroyRefusesTheSaveAreaEmptyNamesAndLinks) {
    WriteFile(save_ / "keep.txt", "k");
    WriteFile(outside_ / "victim" / "v.txt", "v");
    fs::create_symlink(outside_, save_ / "out");
    fs::create_directory_symlink(outside_ / "victim", save_ / "linkdir");
    // The console text is captured and dropped; the test judges the calls by what is left on disk.
    Console_BeginCapture();
    // The first three names mean the save area itself. "out/victim" passes through a link on the
    // way, "linkdir" is a link at the end, "../outside/victim" climbs out with dots, and "/" is an
    // absolute root. They are separate cases because a check on the text of the name alone would
    // miss the two links.
    for (const char* name : {"", ".", "./", "out/victim", "linkdir", "../outside/victim", "/"})
        Call("directory_destroy", {name});
    (void)Console_EndCapture();
    EXPECT_TRUE(fs::exists(save_ / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside_ / "victim" / "v.txt"));
    // The link has to survive too: a refused name changes nothing, neither the link nor its
    // target.
    EXPECT_TRUE(fs::is_symlink(save_ / "linkdir"));
    // A link inside a destroyed folder is removed itself, never followed.
    fs::create_directories(save_ / "tree");
    fs::create_directory_symlink(outside_ / "victim", save_ / "tree" / "inner");
    Call("directory_destroy", {"tree"});
    EXPECT_FALSE(fs::exists(save_ / "tree"));
    EXPECT_TRUE(fs::exists(outside_ / "victim" / "v.txt"));
}

TEST_F(FileBuiltinsTest, FindListsSaveAreaNamesFirstOnceAndFiltersByAttributes) {
    WriteFile(save_ / "b.sav", "");
    // The upper-case name must match "*.sav", so the pattern comparison ignores case.
    WriteFile(save_ / "A.SAV", "");
    WriteFile(game_ / "b.sav", "");
    WriteFile(game_ / "c.sav", "");
    WriteFile(game_ / "notes.txt", "");
    fs::create_directories(save_ / "dir.sav");
    std::vector<std::string> found = FindAll("*.sav", 0);
    // Of the six entries, notes.txt fails the pattern, dir.sav is a folder and is left out with
    // attributes 0, and b.sav exists in both folders but is given once. That leaves three.
    ASSERT_EQ(found.size(), 3u);
    // Sorting stops before the third name on purpose: c.sav comes from the bundle and must already
    // be last. Sorting the whole vector would hide a wrong folder order.
    std::sort(found.begin(), found.begin() + 2);  // listing order within one folder is the system's
    EXPECT_EQ(found, (std::vector<std::string>{"A.SAV", "b.sav", "c.sav"}));
    EXPECT_EQ(Text("file_find_next", {}), "") << "after the last name";

    // Attribute 16 lets folders into the result. The check searches for the name instead of
    // comparing the list, since the order inside a folder is not fixed.
    std::vector<std::string> withFolders = FindAll("*.sav", 16);
    EXPECT_NE(std::find(withFolders.begin(), withFolders.end(), "dir.sav"), withFolders.end());

    // Removing the owner's write permission is what makes the file read-only to the search.
    // Attribute 1 then narrows the result, where 16 widened it.
    fs::permissions(save_ / "b.sav", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(FindAll("*.sav", 1), (std::vector<std::string>{"b.sav"})) << "read-only files only";
    // One character, a dot, an s and anything after it fits A.SAV, b.sav and c.sav. The read-only
    // b.sav is still counted, so attributes 0 does not filter such files out.
    EXPECT_EQ(FindAll("?.s*", 0).size(), 3u);
    EXPECT_EQ(FindAll("nothing*", 0).size(), 0u);
    Call("file_find_close", {});
    EXPECT_EQ(Text("file_find_next", {}), "") << "no active search";
}

TEST_F(FileBuiltinsTest, AttributesComeFromTheSaveAreaThenTheBundle) {
    WriteFile(save_ / "s.txt", "");
    WriteFile(game_ / ".hidden", "");
    fs::create_directories(save_ / "folder");
    fs::permissions(save_ / "s.txt", fs::perms::owner_write, fs::perm_options::remove);
    // The result is a yes or no for the requested bit, not the attribute mask: a folder asked
    // about with 16 gives 1, not 16.
    EXPECT_EQ(Number("file_attributes", {"s.txt", 1}), 1);
    EXPECT_EQ(Number("file_attributes", {"s.txt", 16}), 0);
    EXPECT_EQ(Number("file_attributes", {"folder", 16}), 1);
    // A leading dot is what makes a name hidden. The file exists only in the game folder, so this
    // also covers the fallback to the bundle.
    EXPECT_EQ(Number("file_attributes", {".hidden", 2}), 1);
    // Several bits asked at once still give 0 when neither folder has the name.
    EXPECT_EQ(Number("file_attributes", {"missing", 1 | 2 | 4 | 16 | 32}), 0);
    EXPECT_EQ(Number("file_attributes", {"s.txt", 8}), 0) << "the volume bit is never reported";
}

TEST_F(FileBuiltinsTest, FileNameParts) {
    struct Case {
        const char* builtin;
        const char* path;
        const char* expected;
    };
    // Both separators are accepted. filename_path keeps the last separator and filename_dir drops
    // it. filename_ext cuts at the last dot of the whole string, so a dot in a folder name counts:
    // "C:\dir.old\readme" gives ".old\readme". "missing.txt" gives an empty path because a name
    // without a folder is looked up on disk.
    const Case cases[] = {
        {"filename_name", "C:\\dir\\file.txt", "file.txt"},
        {"filename_name", "a/b/c", "c"},
        {"filename_name", "plain", "plain"},
        {"filename_path", "C:\\x\\y.txt", "C:\\x\\"},
        {"filename_path", "a/b.txt", "a/"},
        {"filename_path", "", ""},
        {"filename_path", "missing.txt", ""},
        {"filename_dir", "C:\\x\\y.txt", "C:\\x"},
        {"filename_dir", "a/b/c.txt", "a/b"},
        {"filename_drive", "C:\\x\\y.txt", "C:"},
        {"filename_drive", "x/y", ""},
        {"filename_ext", "C:\\dir.old\\readme", ".old\\readme"},
        {"filename_ext", "a.tar.gz", ".gz"},
        {"filename_ext", "noext", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.builtin, {c.path}), c.expected) << c.builtin << " " << c.path;

    // The old extension is cut from its dot and the new text is appended as given, so "a.txt" with
    // "dat" becomes "adat". When there was no extension a missing dot is supplied, giving "a.dat",
    // but an empty new extension adds nothing.
    const char* changes[][3] = {
        {"a.txt", ".dat", "a.dat"}, {"a.txt", "dat", "adat"}, {"a", "dat", "a.dat"}, {"a", "", "a"},
        {"a", ".x", "a.x"},
    };
    for (const auto& c : changes)
        EXPECT_EQ(Text("filename_change_ext", {c[0], c[1]}), c[2]) << c[0] << " " << c[1];
}

TEST_F(FileBuiltinsTest, BareNamesAreResolvedForTheirFolder) {
    WriteFile(save_ / "here.txt", "");
    WriteFile(game_ / "there.txt", "");
    // The save directory string ends with a separator. filename_path returns it whole, while
    // filename_dir returns it one character shorter.
    const std::string saveDirectory = Game_GetSaveDirectory();
    EXPECT_EQ(Text("filename_path", {"here.txt"}), saveDirectory);
    EXPECT_EQ(Text("filename_dir", {"here.txt"}), saveDirectory.substr(0, saveDirectory.size() - 1));
    EXPECT_EQ(Text("filename_path", {"there.txt"}), game_.string() + "/");
    // Calling without an argument raises an error that names the built-in, instead of giving an
    // empty path.
    EXPECT_EQ(Call("filename_path", {}).error, "null string passed to filename_path");
    EXPECT_EQ(Call("filename_dir", {}).error, "null string passed to filename_dir");
}

TEST_F(FileBuiltinsTest, ParametersAndEnvironment) {
    // The quotes group "my game.win" into one parameter without becoming part of it. The indexes
    // are 0 for runner, 1 for -game, 2 for the file and 3 for extra.
    ParseCommandLine("runner -game \"my game.win\" extra");
    const int count = CommandLine_GetParamCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(Number("parameter_count", {}), count);
    EXPECT_EQ(Text("parameter_string", {2}), "my game.win");
    EXPECT_EQ(Text("parameter_string", {-1}), "");
    // The count itself is the first index past the end.
    EXPECT_EQ(Text("parameter_string", {static_cast<double>(count)}), "");
    // 4294967298 is 2 to the power 32, plus 2. Cut to 32 bits it would become 2 and wrongly return
    // "my game.win", so the range check has to happen before narrowing.
    EXPECT_EQ(Text("parameter_string", {4294967298.0}), "") << "a huge index does not wrap into range";
    // The function below the built-in reports a bad index as no value; the built-in turns that
    // into an empty string.
    EXPECT_EQ(File_ParameterString(count), std::nullopt);

    // The two bytes c3 a9 are one accented letter in UTF-8 and must come back unchanged. The
    // variable belongs to the whole process, so it is unset again before the test ends.
    setenv("RUNNER_FILE_TEST_VARIABLE", "caf\xc3\xa9", 1);
    EXPECT_EQ(Text("environment_get_variable", {"RUNNER_FILE_TEST_VARIABLE"}), "caf\xc3\xa9");
    unsetenv("RUNNER_FILE_TEST_VARIABLE");
    EXPECT_EQ(Text("environment_get_variable", {"RUNNER_FILE_TEST_VARIABLE"}), "");
}

TEST_F(FileBuiltinsTest, LoadCsvReadsTheSaveAreaFirst) {
    WriteFile(game_ / "t.csv", "bundle\n");
    // The two files differ in shape: the bundle's has one column and the save area's has two, so
    // the width tells which one was loaded.
    WriteFile(save_ / "t.csv", "a,b\nc,d\n");
    const double index = Number("load_csv", {"t.csv"});
    // A grid index starts at 0 and -1 means failure, so the index must be checked before it is
    // used for the lookup.
    ASSERT_GE(index, 0);
    const CDS_Grid* grid = DsGrid_Find(static_cast<int32_t>(index));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetWidth(), 2);
    EXPECT_STREQ(grid->Cell(1, 1)->str->text, "d");
    // An empty file is treated like a missing one: the result is -1, not the index of an empty
    // grid.
    WriteFile(game_ / "empty.csv", "");
    EXPECT_EQ(Number("load_csv", {"empty.csv"}), -1);
    EXPECT_EQ(Number("load_csv", {"missing.csv"}), -1);
    EXPECT_EQ(Call("load_csv", {3}).error, "load_csv - parameter should be a filename");
}

TEST_F(FileBuiltinsTest, ZipUnzipResolvesTheArchiveAndWritesIntoTheSaveArea) {
    int error = 0;
    // The archive is built in the game folder, so the built-in has to find it through the bundle.
    // The final 0 given to zip_source_buffer leaves the data with the caller; libzip reads it when
    // zip_close writes the archive, and string literals live long enough for that.
    zip_t* archive = zip_open((game_ / "pack.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_GE(zip_file_add(archive, "in/x.txt", zip_source_buffer(archive, "xyz", 3, 0), 0), 0);
    // Joined plainly to the target folder, this entry name would resolve to up.txt directly in the
    // save area, one level above "unpacked". The check after the unzip looks for exactly that
    // file.
    ASSERT_GE(zip_file_add(archive, "../up.txt", zip_source_buffer(archive, "u", 1, 0), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    Console_BeginCapture();
    EXPECT_EQ(Number("zip_unzip", {"pack.zip", "unpacked"}), 2);
    (void)Console_EndCapture();
    EXPECT_EQ(ReadFile(save_ / "unpacked" / "in" / "x.txt"), "xyz");
    EXPECT_FALSE(fs::exists(save_ / "up.txt"));

    Console_BeginCapture();
    // An archive found in neither folder gives 0, and the message names the save area's path for
    // it.
    EXPECT_EQ(Number("zip_unzip", {"none.zip", "unpacked"}), 0);
    EXPECT_EQ(Console_EndCapture(),
              "Unable to open " + (save_ / "none.zip").string() + " for decompression\n");
}

}  // namespace

}  // namespace file_builtins_test
