// The save area and the file sandbox: where names resolve, which names are refused, the
// allow lists, and the whole-file operations, including attempts to leave the save area
// and the bundle through "..", symbolic links and look-alike folder names.
#include "support/load_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "code/console.h"
#include "io/save_area_fixture.h"
#include "platform/job_worker.h"
#include "support/file_access.h"

namespace load_save_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;
namespace fs = std::filesystem;

// Adds nothing to the fixture. It names the suite and is the base that LoadSaveLinkTest joins with
// a bool parameter.
class LoadSaveTest : public savetest::SaveAreaFixture {};

// The folding works on the text alone, so none of these folders has to exist. In "/a/b/../../.."
// the third ".." finds nothing left to remove and stays at "/". "..b" is an ordinary name, because
// only a component that is exactly ".." climbs.
TEST(FileAccessTest, FullPathFoldsPartsLexically) {
    const std::string cwd = fs::current_path().string();
    const struct {
        const char* path;
        std::string full;
    } cases[] = {
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/../../..", "/"},
        {"/a/b/..", "/a"},
        {"a\\b", cwd + "/a/b"},
        {"/", "/"},
        {"/a/..b", "/a/..b"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileAccess_FullPath(c.path), c.full) << c.path;
    // Empty and null names give an empty string, not the working directory, so callers can tell
    // that there is no path.
    EXPECT_EQ(FileAccess_FullPath(""), "");
    EXPECT_EQ(FileAccess_FullPath(nullptr), "");
}

// The two queries differ in which entries they consult: FileAccess_IsAllowed looks at prefix
// entries only, FileAccess_IsListed at both kinds. That is why "/d/pick/x.txt" is listed but not
// allowed.
TEST(FileAccessTest, EntriesMatchWholeComponents) {
    PathList list;
    // The last argument picks the kind of entry: true covers the folder and everything beneath it,
    // false covers that one path only.
    FileAccess_AllowPath(list, "/d/Data", true);
    FileAccess_AllowPath(list, "/d/pick/x.txt", false);
    const struct {
        const char* path;
        bool allowed;  // prefix entries only
        bool listed;   // any entry
    } cases[] = {
        {"/d/Data", true, true},
        {"/d/Data/x.txt", true, true},
        {"/d/Data/sub/../y.txt", true, true},
        {"/d/Data/../Secret/x.txt", false, false},  // leaves the entry through ".."
        {"/d/DataOld/x.txt", false, false},         // a look-alike folder name
        {"/d/pick/x.txt", false, true},
        {"/d/pick/X.txt", false, false},  // another file on a case-sensitive system
        {"/d/pick/x.txt.bak", false, false},
        {"/d/pick", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileAccess_IsAllowed(list, c.path), c.allowed) << c.path;
        EXPECT_EQ(FileAccess_IsListed(list, c.path), c.listed) << c.path;
    }
}

// A relative name is taken from the game folder, and the part below that folder is then placed
// under the save area. So game + "/levels/1.txt" saves to save + "/levels/1.txt", while the bundle
// keeps the path as it is.
TEST_F(LoadSaveTest, NamesResolveIntoTheSaveAreaAndTheBundle) {
    const std::string game = game_.string(), save = save_.string();
    const struct {
        std::string name;
        std::string savePath;
        std::string bundlePath;
    } cases[] = {
        {"save.dat", save + "/save.dat", game + "/save.dat"},
        {"sub/x.txt", save + "/sub/x.txt", game + "/sub/x.txt"},
        {"sub\\x.txt", save + "/sub/x.txt", game + "/sub/x.txt"},
        {"./a/../b.txt", save + "/b.txt", game + "/b.txt"},
        {"", "", game},     // an empty name is no save-area name; the bundle gives its folder
        {".", save, game},  // the working directory itself: nothing read past its end
        // A full path already in the save area stays as it is.
        {save + "/slot1.sav", save + "/slot1.sav", ""},
        // Full paths inside the game folder.
        {game + "/levels/1.txt", save + "/levels/1.txt", game + "/levels/1.txt"},
    };
    for (const auto& c : cases) {
        // The empty name is left out here because its refusal has its own return value, -1, which
        // NullNamesAndSmallBuffers checks.
        if (!c.name.empty()) {
            EXPECT_EQ(SavePath(c.name.c_str()), c.savePath) << c.name;
        }
        EXPECT_EQ(BundlePath(c.name.c_str()), c.bundlePath) << c.name;
    }
}

TEST_F(LoadSaveTest, NamesLeavingBothAreasAreRefused) {
    // A sibling whose name begins with the game folder's name must not pass as inside it.
    fs::create_directories(root_ / "gameOld");
    // Both look-alike folders really exist, so a write that slipped through would have a place to
    // land and the checks at the end would find the file.
    fs::create_directories(root_ / "saveOld");
    const std::string escapes[] = {
        "../outside/x.txt",
        "sub/../../outside/x.txt",
        "..\\outside\\x.txt",
        (root_ / "gameOld" / "x.txt").string(),
        (root_ / "saveOld" / "x.txt").string(),
        "/etc/passwd",
        "../..",
    };
    for (const std::string& name : escapes) {
        // Each lookup gets its own capture, since the two differ: the save area must report a
        // refusal, the bundle must print nothing.
        Console_BeginCapture();
        EXPECT_EQ(SavePath(name.c_str()), "") << name;
        const std::string messages = Console_EndCapture();
        EXPECT_NE(messages.find("Error! not allowing file operation with filename '"), std::string::npos)
            << name;
        Console_BeginCapture();
        EXPECT_EQ(BundlePath(name.c_str()), "") << name;
        EXPECT_EQ(Console_EndCapture(), "") << "the bundle refuses silently: " << name;
        EXPECT_FALSE(LoadSave_WriteSaveFile(name.c_str(), "x", 1)) << name;
    }
    // The first three names all fold to the same file in the outside folder, so this one check
    // covers them.
    EXPECT_FALSE(fs::exists(outside_ / "x.txt"));
    EXPECT_FALSE(fs::exists(root_ / "gameOld" / "x.txt"));
    EXPECT_FALSE(fs::exists(root_ / "saveOld" / "x.txt"));
}

TEST_F(LoadSaveTest, NullNamesAndSmallBuffers) {
    // The buffer is filled with "junk" before each call, so an empty string afterwards proves that
    // the call itself cleared it. A caller that ignores the return value then holds no stale path.
    char out[8] = "junk";
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, ""), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    // Only null is tried here, because an empty name is valid for the bundle and gives the game
    // folder.
    EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    // A path longer than the caller's buffer is refused whole, never cut to another path.
    std::strcpy(out, "junk");
    Console_BeginCapture();
    // "save.dat" alone needs 9 bytes with its NUL, so no full path to it fits in 8, whatever the
    // save folder is. The result is 0 for a refused path, against -1 for a missing name.
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, "save.dat"), 0);
    Console_EndCapture();
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, "save.dat"), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(LoadSaveTest, BundleFollowsTheDataFileFolder) {
    fs::create_directories(game_ / "bin");
    // Only the folder part of this path matters: bin exists, but data.win is never created.
    // Relative names resolve in bin from here on, although the test does not change the working
    // directory.
    LoadSave_SetDataFilePath((game_ / "bin" / "data.win").c_str());
    EXPECT_EQ(std::string(Game_GetDirectory()), (game_ / "bin").string() + "/");
    EXPECT_EQ(BundlePath("save.dat"), (game_ / "bin" / "save.dat").string());
    EXPECT_EQ(BundlePath((game_ / "bin" / "x.png").c_str()), (game_ / "bin" / "x.png").string());
    // A file beside the data file is saved under its name relative to the data file's folder.
    EXPECT_EQ(SavePath((game_ / "bin" / "x.png").c_str()), (save_ / "x.png").string());
    // A data-file path without any separator leaves the working directory as the game folder.
    LoadSave_SetDataFilePath("data.win");
    EXPECT_EQ(std::string(Game_GetDirectory()), game_.string() + "/");
}

// The steps build on each other: entries added to either list stay in force for the later checks,
// so their order matters.
TEST_F(LoadSaveTest, AllowListsAndTheSandboxSwitch) {
    const std::string picked = (outside_ / "picked.sav").string();
    const std::string beside = (outside_ / "beside.sav").string();
    Console_BeginCapture();
    EXPECT_EQ(SavePath(picked.c_str()), "");
    // An exact entry opens one file and not its folder, so the neighbour beside.sav is still
    // refused two lines below.
    FileAccess_AllowPath(FileAccess_SaveAllowList(), picked.c_str(), false);
    EXPECT_EQ(SavePath(picked.c_str()), picked);
    EXPECT_EQ(SavePath(beside.c_str()), "");
    Console_EndCapture();
    EXPECT_TRUE(LoadSave_WriteSaveFile(picked.c_str(), "ok", 2));
    EXPECT_EQ(ReadFile(picked), "ok");
    // The save list does not open the bundle, and the other way round.
    EXPECT_EQ(BundlePath(picked.c_str()), "");
    // This prefix entry admits every file in the outside folder to the bundle, while "outsideOld"
    // must still fail although its name begins the same way.
    FileAccess_AllowPath(FileAccess_BundleAllowList(), outside_.c_str(), true);
    EXPECT_EQ(BundlePath(beside.c_str()), beside);
    EXPECT_EQ(BundlePath((root_ / "outsideOld" / "x").c_str()), "");

    // The redirect warning names only redirected paths the save list also admits.
    Console_BeginCapture();
    EXPECT_EQ(SavePath("plain.sav"), (save_ / "plain.sav").string());
    EXPECT_EQ(Console_EndCapture(), "");
    // The entry names a file in the game folder, yet the save still goes to the save area. A list
    // entry does not turn the redirect off; it only adds the warning.
    FileAccess_AllowPath(FileAccess_SaveAllowList(), (game_ / "listed.sav").c_str(), false);
    Console_BeginCapture();
    EXPECT_EQ(SavePath("listed.sav"), (save_ / "listed.sav").string());
    EXPECT_EQ(Console_EndCapture(),
              "Warning! Save location - redirected to: '" + (save_ / "listed.sav").string() + "'\n");

    LoadSave_SetSandboxOff(true);
    // beside.sav was never put on the save list, so it is the switch alone that admits it now.
    EXPECT_EQ(SavePath(beside.c_str()), beside);
    EXPECT_EQ(BundlePath("/etc/hostname"), "/etc/hostname");
    EXPECT_EQ(SavePath("x.sav"), (save_ / "x.sav").string())
        << "names in the game folder still go to the save area";
}

// With no save area a name has to be refused. Falling back to the bare name would write into the
// working directory, which is the game folder, so that is where the last check looks.
TEST_F(LoadSaveTest, WithoutASaveDirectoryNothingIsSavedInTheWorkingDirectory) {
    LoadSave_SetSaveDirectory(nullptr);
    EXPECT_STREQ(Game_GetSaveDirectory(), "");
    Console_BeginCapture();
    EXPECT_EQ(SavePath("save.dat"), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile("save.dat", "x", 1));
    Console_EndCapture();
    EXPECT_FALSE(fs::exists(game_ / "save.dat"));
}

TEST_F(LoadSaveTest, WholeFilesAreWrittenReadAndDeleted) {
    // The explicit length keeps all four bytes; built from the pointer alone, the string would end
    // at the embedded NUL after "a". The bytes show that data is handled by length and not as
    // text.
    const std::string bytes("a\0b\xFF", 4);
    // Neither "deep" nor "er" exists yet, so the write has to make both folders.
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/er/slot.sav", bytes.data(), 4));
    EXPECT_EQ(ReadFile(save_ / "deep" / "er" / "slot.sav"), bytes);
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/slot.sav"));
    EXPECT_FALSE(LoadSave_FileExists("deep/er/slot.sav")) << "the bundle does not hold it";

    // -7 is a size no read can report, so it shows whether the call stored a value: 4 after this
    // read, and still -7 after the failed one below.
    int32_t size = -7;
    LoadSaveBlock block = LoadSave_ReadSaveFile("deep/er/slot.sav", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::string(block.get(), 4), bytes);
    // One NUL follows the data and is not counted in the size, so text files can be used as C
    // strings.
    EXPECT_EQ(block.get()[4], '\0');

    // Rewriting replaces the file whole; an empty file reads as a block holding only the NUL.
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/er/slot.sav", "", 0));
    block = LoadSave_ReadSaveFile("deep/er/slot.sav", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block.get()[0], '\0');

    size = -7;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.sav", &size), nullptr);
    EXPECT_EQ(size, -7) << "the size stays as it was";
    EXPECT_EQ(LoadSave_ReadSaveFile("deep", &size), nullptr) << "a folder is no file";
    EXPECT_FALSE(LoadSave_WriteSaveFile("deep", "x", 1)) << "a folder is never replaced";
    EXPECT_TRUE(fs::is_directory(save_ / "deep"));

    EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/er/slot.sav"));
    EXPECT_FALSE(fs::exists(save_ / "deep" / "er" / "slot.sav"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er/slot.sav"));
    // "deep/er" is empty by now, so it is refused for being a folder and not for having contents.
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er")) << "folders are not deleted";
    EXPECT_FALSE(LoadSave_WriteSaveFile("x", nullptr, 3));
    EXPECT_FALSE(LoadSave_WriteSaveFile("x", "abc", -1));
}

// Case is ignored in the folder part as well as the file name, and backslashes count as
// separators. Allow-list entries differ here: they match case exactly.
TEST_F(LoadSaveTest, BundleFilesAreFoundIgnoringCase) {
    WriteFile(game_ / "Data" / "Level1.TXT", "level");
    EXPECT_TRUE(LoadSave_FileExists("data/level1.txt"));
    int32_t size = 0;
    LoadSaveBlock block = LoadSave_ReadBundleFile("DATA\\LEVEL1.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block.get(), static_cast<size_t>(size)), "level");
    EXPECT_FALSE(LoadSave_FileExists("data/level2.txt"));
    // "data" does match the folder "Data" when case is ignored, but a folder does not count as a
    // file.
    EXPECT_FALSE(LoadSave_FileExists("data"));
}

// Symbolic links inside the areas: nothing may read or write through them to the outside,
// whether the kernel offers openat2 or the link-refusing walk is used.
class LoadSaveLinkTest : public LoadSaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoadSaveLinkTest, LinksCannotLeadOutside) {
    // Set in both runs, false included, so neither run depends on what the other one chose.
    Host_ForceBeneathWalkForTest(GetParam());
    WriteFile(outside_ / "secret.txt", "secret");
    // As text, these names lie inside their areas, so resolving the path cannot refuse them; the
    // refusal has to come when the file is reached. Both areas get a link to a folder and a link
    // to a file.
    fs::create_directory_symlink(outside_, save_ / "escape");
    fs::create_symlink(outside_ / "secret.txt", save_ / "evil.sav");
    fs::create_directory_symlink(outside_, game_ / "assets");
    // A relative link target is taken from the folder that holds the link, so this one climbs out
    // of the game folder to the same secret file.
    fs::create_symlink("../outside/secret.txt", game_ / "relative.txt");

    int32_t size = 0;
    EXPECT_EQ(LoadSave_ReadSaveFile("escape/secret.txt", &size), nullptr);
    EXPECT_EQ(LoadSave_ReadSaveFile("evil.sav", &size), nullptr);
    EXPECT_FALSE(LoadSave_SaveFileExists("evil.sav"));
    EXPECT_EQ(LoadSave_ReadBundleFile("assets/secret.txt", &size), nullptr);
    EXPECT_EQ(LoadSave_ReadBundleFile("relative.txt", &size), nullptr);
    EXPECT_FALSE(LoadSave_FileExists("assets/secret.txt"));

    EXPECT_FALSE(LoadSave_WriteSaveFile("escape/planted.txt", "x", 1));
    EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("escape/secret.txt"));
    // Opening with "w" would empty secret.txt if the link were followed; the later comparison with
    // "secret" would show it.
    EXPECT_EQ(LoadSave_OpenFile((save_ / "escape" / "secret.txt").c_str(), "w"), nullptr);
    EXPECT_FALSE(File_CreateFolderFor((save_ / "escape" / "made" / "x").c_str()));
    EXPECT_FALSE(fs::exists(outside_ / "made"));

    // Writing over a link replaces the link itself, never the file it points at.
    EXPECT_TRUE(LoadSave_WriteSaveFile("evil.sav", "mine", 4));
    EXPECT_EQ(ReadFile(outside_ / "secret.txt"), "secret");
    EXPECT_FALSE(fs::is_symlink(save_ / "evil.sav"));
    // Deleting a link removes the link.
    fs::create_symlink(outside_ / "secret.txt", save_ / "evil2.sav");
    EXPECT_TRUE(LoadSave_DeleteSaveFile("evil2.sav"));
    EXPECT_EQ(ReadFile(outside_ / "secret.txt"), "secret");
    EXPECT_FALSE(fs::is_symlink(save_ / "evil2.sav"));
}

// The parameter is true when the link-refusing walk is forced. The generator turns it into a
// readable suffix, so a failure is reported under ".../Walk" or ".../Openat2" instead of an index.
INSTANTIATE_TEST_SUITE_P(BothOpenPaths, LoadSaveLinkTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

TEST_F(LoadSaveTest, StreamsAndFolders) {
    FILE* stream = LoadSave_OpenFile((save_ / "logs" / "dump.txt").c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("line\n", stream);
    // The stream belongs to the caller. It must be closed before the file is read back, because
    // short text may still sit in the stdio buffer until then.
    std::fclose(stream);
    EXPECT_EQ(ReadFile(save_ / "logs" / "dump.txt"), "line\n");
    stream = LoadSave_OpenFile((save_ / "logs" / "dump.txt").c_str(), "a");
    ASSERT_NE(stream, nullptr);
    std::fputs("more\n", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadFile(save_ / "logs" / "dump.txt"), "line\nmore\n");
    EXPECT_EQ(LoadSave_OpenFile((save_ / "logs" / "none.txt").c_str(), "r"), nullptr);
    // On Linux, fopen can open a folder for reading and fail only at the first read, so a null
    // result here needs a check of the file type.
    EXPECT_EQ(LoadSave_OpenFile((save_ / "logs").c_str(), "r"), nullptr);
    EXPECT_EQ(LoadSave_OpenFile("", "r"), nullptr);

    EXPECT_TRUE(File_CreateFolderFor((save_ / "a" / "b" / "file.png").c_str()));
    EXPECT_TRUE(fs::is_directory(save_ / "a" / "b"));
    // A backslash is a legal character in a Linux file name. Unless it is treated as a separator,
    // "\c\d\file.png" would be part of one long name and no folder would be made.
    EXPECT_TRUE(File_CreateFolderFor((save_.string() + "\\c\\d\\file.png").c_str()));
    EXPECT_TRUE(fs::is_directory(save_ / "c" / "d"));
    // Without a separator there is no folder to make, and that is reported as false.
    EXPECT_FALSE(File_CreateFolderFor("nofolder.png"));
}

TEST_F(LoadSaveTest, PipesAreNeverOpened) {
    // These must succeed for the test to mean anything: a missing pipe would give the same false
    // and null results. Mode 0600 lets the owner read, so permissions are not what refuses it.
    ASSERT_EQ(mkfifo((game_ / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((save_ / "pipe").c_str(), 0600), 0);
    int32_t size = 0;
    EXPECT_FALSE(LoadSave_FileExists("pipe"));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test instead of failing it.
    EXPECT_EQ(LoadSave_ReadBundleFile("pipe", &size), nullptr);  // returns: never blocks
    EXPECT_EQ(LoadSave_ReadSaveFile("pipe", &size), nullptr);
}

TEST_F(LoadSaveTest, SaveDirectoryFollowsTheDataHomeAndTheGameName) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    const struct {
        const char* name;
        const char* folder;  // empty: no save area
    } cases[] = {
        {"Demo", "Demo"}, {"My/Game\\2", "My_Game_2"}, {"..", "__"}, {"", ""}, {nullptr, ""},
    };
    // Separators in the game name become underscores, so "My/Game\2" stays one folder,
    // "My_Game_2". ".." becomes "__" and cannot climb out of the data home. An empty or null name
    // gives no save area.
    for (const auto& c : cases) {
        Console_BeginCapture();
        const std::string directory = LoadSave_InitSaveDirectory(c.name);
        const std::string log = Console_EndCapture();
        const std::string expected = c.folder[0] == '\0' ? "" : (root_ / "data" / c.folder).string() + "/";
        EXPECT_EQ(directory, expected) << (c.name ? c.name : "(null)");
        EXPECT_EQ(std::string(Game_GetSaveDirectory()), expected);
        // The log line is expected even without a save area; it then ends right after the equals
        // sign and space.
        EXPECT_NE(log.find("SavePrePend = " + expected + "\n"), std::string::npos) << log;
        if (!expected.empty()) {
            EXPECT_TRUE(fs::is_directory(expected));
        }
    }
    // The environment is shared by the whole process, so it is put back, and a variable that was
    // unset is removed, not left empty. The checks above are EXPECTs, so a failed one does not
    // skip this.
    if (previous != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(LoadSaveTest, AsynchronousReadsRunOnAWorker) {
    WriteFile(game_ / "page.bin", "texture");
    g_JobWorkerPool.Init(1);
    g_JobWorkerPool.Start();
    // Shared between the worker, which fills it in the callback, and the test, which waits on it.
    // The lock guards the fields while callbacks may still run.
    struct Outcome {
        std::mutex lock;
        std::condition_variable done;
        int calls = 0;
        std::string bytes;
        bool gotNull = false;
    } outcome;
    // The lambda captures nothing and reaches its results through the context pointer.
    auto callback = [](LoadSaveBlock data, int32_t size, void* context) {
        auto* out = static_cast<Outcome*>(context);
        std::lock_guard<std::mutex> hold(out->lock);
        if (data == nullptr) {
            out->gotNull = size == 0;
        } else {
            out->bytes = std::string(data.get(), static_cast<size_t>(size));
        }
        ++out->calls;
        // Notified with the lock still held, so the test cannot see the final count and move on
        // while this call is still using the condition variable on the test's stack.
        out->done.notify_all();
    };
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync(nullptr, callback, &outcome));
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync("page.bin", nullptr, &outcome));
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("page.bin", callback, &outcome));
    // The request is accepted although the name will be refused: the return value only tells that
    // a callback will come, and the refusal arrives there as null data with size 0.
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("../outside/none.bin", callback, &outcome));
    {
        std::unique_lock<std::mutex> wait(outcome.lock);
        // The predicate covers callbacks that finished before the wait began, whose notification
        // would otherwise be missed. The time limit turns a lost callback into a failure instead
        // of a hang.
        ASSERT_TRUE(
            outcome.done.wait_for(wait, std::chrono::seconds(10), [&] { return outcome.calls == 2; }));
    }
    g_JobWorkerPool.Shutdown();
    EXPECT_EQ(outcome.bytes, "texture");
    EXPECT_TRUE(outcome.gotNull) << "a refused name still calls back, with no data";
}

}  // namespace

}  // namespace load_save_test
