// Loading real shared objects: only from the game's own folder (no absolute paths, no
// way out through ".." or a symbolic link), under the usual decorations of the declared
// name, with a log line that explains a library that did not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "code/console.h"
#include "code/value.h"
#include "extension/dll_call.h"
#include "extension/dll_diagnose.h"
#include "extension/dll_function.h"
#include "extension_test_support.h"
#include "host/library.h"

namespace dll_library_test {

namespace {

using exttest::GameFolder;

// The library records are shared state that outlives a test, so TearDown drops them: the tests
// below compare indices and exact record counts, which leftovers from an earlier test would upset.
// A skip raised in SetUp keeps the test body from running.
class DllLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (exttest::MathLibrary().empty()) GTEST_SKIP() << "no system maths library to load";
    }
    void TearDown() override { DLL_Reset(); }

    // Runs the function at a record index with plain numbers and gives its result as a number. The
    // argument array has four slots and nothing checks the list against it, so a call with more
    // than four values would write past its end.
    static double Call(int32_t index, std::initializer_list<double> values) {
        RValue args[4];
        int32_t count = 0;
        for (double v : values) Value_InitReal(&args[count++], v);
        LocalValue result;
        DLL_Call(nullptr, nullptr, index, count, args, &result.value);
        return Value_AsReal(&result.value);
    }
};

TEST_F(DllLibraryTest, DefinesAndCallsExportsOfALibraryInTheGameFolder) {
    GameFolder game;
    game.AddMathLibrary("maths.so");
    // Both definitions share this array. "cos" declares one argument, so only the first entry
    // counts for it.
    const int32_t types[2] = {0, 0};
    const int32_t cosine = DLL_Define("maths.so", "cos", 1, 1, types, false);
    const int32_t power = DLL_Define("maths.so", "pow", 1, 2, types, false);
    ASSERT_GE(cosine, 0);
    ASSERT_GE(power, 0);
    EXPECT_EQ(Call(cosine, {0.0}), 1.0);
    // 2 to the power 10 is exactly 1024 and the cosine of 0 exactly 1, so the doubles can be
    // compared without a tolerance.
    EXPECT_EQ(Call(power, {2.0, 10.0}), 1024.0);
    // The same export again: the same record.
    EXPECT_EQ(DLL_Define("maths.so", "cos", 1, 1, types, false), cosine);
    // Three definitions succeeded, yet there are two records, because the repeated "cos" was
    // answered with the existing one.
    EXPECT_EQ(DLL_GetFunctionCount(), 2);
    const DLL_RFunction* record = DLL_GetFunction(cosine);
    // The record holds the resolved path, so the expected path must be made canonical too; a link
    // in the way to the scratch folder would otherwise make the two differ.
    EXPECT_EQ(record->libraryPath, std::filesystem::canonical(game.Path() / "maths.so").string());
    EXPECT_EQ(record->decoration, DLL_EXPORT_PLAIN);

    // A missing export is logged with its declared types.
    Console_BeginCapture();
    EXPECT_EQ(DLL_Define("maths.so", "no_such_export", 1, 2, types, false), -1);
    EXPECT_EQ(Console_EndCapture(), "Could not find function \"no_such_export\" in \"" + record->libraryPath +
                                        "\" with argument types [0, 0].\n");
}

TEST_F(DllLibraryTest, AWindowsNameLoadsUnderItsDecoratedForms) {
    GameFolder game;
    // Only this decorated file exists, so "mylib.dll" can be found only by dropping ".dll" and
    // adding the "lib" prefix, the "_x64" suffix and ".so".
    game.AddMathLibrary("libmylib_x64.so");
    game.AddMathLibrary("plugins/fmod.so");
    const int32_t types[1] = {0};
    // The export is "cos" in each copy, as only the file name is under test here.
    const int32_t index = DLL_Define("mylib.dll", "cos", 1, 1, types, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(std::filesystem::path(DLL_GetFunction(index)->libraryPath).filename(), "libmylib_x64.so");
    // The decorations apply to the bare name, in the folder the name gives.
    const int32_t nested = DLL_Define("plugins\\fmod.dll", "cos", 1, 1, types, false);
    ASSERT_GE(nested, 0);
    EXPECT_EQ(Call(nested, {0.0}), 1.0);
}

TEST_F(DllLibraryTest, LibrariesOutsideTheGameFolderNeverLoad) {
    GameFolder game;
    GameFolder elsewhere;  // the most recent folder is the game's: put it back
    DLL_SetGameFolder(game.Path().c_str());
    elsewhere.AddMathLibrary("outside.so");
    // The link itself lies in the game folder and its name looks harmless; only following it to
    // its target shows that the file is elsewhere.
    std::filesystem::create_symlink(elsewhere.Path() / "outside.so", game.Path() / "link.so");
    const int32_t types[1] = {0};
    const std::string outside = (elsewhere.Path() / "outside.so").string();
    // Climbs out of the game folder and down into the other one, which reaches the file when both
    // scratch folders have the same parent.
    const std::string relative = "../" + elsewhere.Path().filename().string() + "/outside.so";
    for (const std::string& name : {outside, relative, std::string("link.so"), exttest::MathLibrary()}) {
        SCOPED_TRACE(name);
        Console_BeginCapture();
        EXPECT_EQ(DLL_Define(name.c_str(), "cos", 1, 1, types, false), -1);
        const std::string log = Console_EndCapture();
        EXPECT_NE(log.find("LoadLibraryW(\""), std::string::npos) << log;
        // A refused library is logged like a failed load, with code 2, where a file that is found
        // but broken gives -1.
        EXPECT_NE(log.find("for function \"cos\" failed with error code 2"), std::string::npos) << log;
    }
    // Without a game folder nothing loads at all.
    DLL_SetGameFolder("");
    // The file is really present, so the -1 below comes from the empty game folder and not from a
    // missing library.
    game.AddMathLibrary("maths.so");
    Console_BeginCapture();
    EXPECT_EQ(DLL_Define("maths.so", "cos", 1, 1, types, false), -1);
    Console_EndCapture();
    // Covers the four names in the loop as well: a failed definition leaves no record behind.
    EXPECT_EQ(DLL_GetFunctionCount(), 0);
}

TEST_F(DllLibraryTest, FreeUnloadsByFullPathOnly) {
    GameFolder game;
    game.AddMathLibrary("maths.so");
    const int32_t types[2] = {0, 0};
    const int32_t cosine = DLL_Define("maths.so", "cos", 1, 1, types, false);
    const int32_t power = DLL_Define("maths.so", "pow", 1, 2, types, false);
    ASSERT_GE(power, 0);
    // The bare name was resolved to a full path at definition: freeing by it does nothing.
    DLL_Free("maths.so");
    EXPECT_EQ(Call(cosine, {0.0}), 1.0);
    // One call is enough for both records, since they came from the same library: each loses its
    // module but keeps its index.
    DLL_Free(DLL_GetFunction(cosine)->libraryPath.c_str());
    EXPECT_EQ(DLL_GetFunction(cosine)->module, nullptr);
    EXPECT_EQ(DLL_GetFunction(power)->module, nullptr);
    // A record without a module answers 0 instead of calling into unloaded code. With the library
    // loaded these calls would give 1 and 4, so 0 cannot be a real result.
    EXPECT_EQ(Call(cosine, {0.0}), 0.0);
    EXPECT_EQ(Call(power, {2.0, 2.0}), 0.0);
    // Defining it again loads the library again.
    EXPECT_EQ(DLL_Define("maths.so", "cos", 1, 1, types, false), cosine);
    EXPECT_EQ(Call(cosine, {0.0}), 1.0);
}

TEST_F(DllLibraryTest, ALoadFailureIsExplainedOncePerPath) {
    GameFolder game;
    game.Write("broken.so", "");
    const int32_t types[1] = {0};
    Console_BeginCapture();
    EXPECT_EQ(DLL_Define("broken.so", "cos", 1, 1, types, false), -1);
    std::string log = Console_EndCapture();
    EXPECT_NE(log.find("failed with error code -1 (\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"). The file is empty.\n"), std::string::npos) << log;
    // The same path failing again keeps the explanation found the first time.
    game.Write("broken.so", std::string(100, 'x'));
    Console_BeginCapture();
    EXPECT_EQ(DLL_Define("broken.so", "cos", 1, 1, types, false), -1);
    log = Console_EndCapture();
    // A fresh look at the file would now find 100 bytes with a wrong signature, so the old text
    // shows that the explanation is kept by path.
    EXPECT_NE(log.find("\"). The file is empty.\n"), std::string::npos) << log;
}

// Needs no library to load, so it stands outside the fixture and also runs where the other tests
// are skipped.
TEST(DllDiagnose, ExplainsWhatIsWrongWithAFile) {
    GameFolder game;
    // A 64-bit ELF header is 64 bytes long. Only the signature, the class (2 is 64-bit) and the
    // byte order are filled in here; the machine type is added to each copy.
    std::string elf(64, '\0');
    elf[0] = 0x7F;
    elf[1] = 'E';
    elf[2] = 'L';
    elf[3] = 'F';
    elf[4] = 2;
    elf[5] = 1;  // little-endian
    std::string foreign = elf + std::string(64, '\0');
    // Picks a machine that is never the host's own: 183 on a host of type 62, and 62 on a host of
    // type 183.
    const uint16_t other = Host_LibraryOwnMachine() == 183 ? 62 : 183;
    // The machine type is a 16-bit field at offset 18, low byte first: 183 is stored as B7 00.
    foreign[18] = static_cast<char>(other & 0xFF);
    foreign[19] = static_cast<char>(other >> 8);
    std::string own = elf + std::string(64, '\0');
    own[18] = static_cast<char>(Host_LibraryOwnMachine() & 0xFF);
    own[19] = static_cast<char>(Host_LibraryOwnMachine() >> 8);
    game.Write("empty.so", "");
    game.Write("small.so", "tiny");
    // The message shows the first four bytes in file order, so "MZ" and two zeros appear as
    // 0x4d5a0000.
    game.Write("windows.so", "MZ" + std::string(100, '\0'));
    game.Write("mac.so", std::string("\xCF\xFA\xED\xFE", 4) + std::string(100, '\0'));
    game.Write("text.so", std::string(100, 'a'));
    game.Write("foreign.so", foreign);
    game.Write("own.so", own);
    std::filesystem::create_directory(game.Path() / "folder.so");
    // Built at run time because the two types swap with the host: a host of type 62 expects "DLL
    // is type 183 (ARM64), game is type 62 (x64/AMD64)".
    const std::string mismatch = std::string("Machine type mismatch - DLL is type ") + std::to_string(other) +
                                 " (" + DLL_MachineTypeName(other) + "), game is type " +
                                 std::to_string(Host_LibraryOwnMachine()) + " (" +
                                 DLL_MachineTypeName(Host_LibraryOwnMachine()) + ").";
    const std::pair<const char*, std::string> cases[] = {
        {"missing.so", "File doesn't exist."},
        {"folder.so", "Path points to a directory, not a file."},
        {"empty.so", "The file is empty."},
        {"small.so", "The file is too small to be a valid DLL."},
        {"windows.so",
         "The file is not a valid library (expected an ELF signature, got 0x4d5a0000). Looks like a Windows "
         "binary (DLL)."},
        {"mac.so",
         "The file is not a valid library (expected an ELF signature, got 0xcffaedfe). Looks like a Mac "
         "binary "
         "(DyLib)."},
        {"text.so", "The file is not a valid library (expected an ELF signature, got 0x61616161)."},
        {"foreign.so", mismatch},
        {"own.so", ""},
    };
    for (const auto& [name, expected] : cases) {
        // The diagnosis takes a full path and returns its text, which is empty when it finds
        // nothing wrong, as for "own.so".
        EXPECT_EQ(DLL_DiagnoseLoadFailure((game.Path() / name).c_str()), expected) << name;
    }
    EXPECT_STREQ(DLL_MachineTypeName(62), "x64/AMD64");
    EXPECT_STREQ(DLL_MachineTypeName(183), "ARM64");
    EXPECT_STREQ(DLL_MachineTypeName(0xBEEF), "Unknown");
}

}  // namespace

}  // namespace dll_library_test
