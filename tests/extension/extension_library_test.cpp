// A real native extension (tests/extension/fixture, built as a shared object beside the
// tests): Extension_Load hands its initialisation export the runner interface table, and
// the library uses its copy of the table later, from an ordinary extension call.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/value.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "extension_test_support.h"
#include "script/script.h"

namespace extension_library_test {

namespace {

#ifdef RUNNER_TEST_EXTENSION_PATH

// Builds a record whose script name and export name are the same. With textResult both the result
// and the first argument become texts; otherwise the record keeps its default types.
std::unique_ptr<CExtensionFunction> Function(const char* name, int32_t id, int32_t argumentCount,
                                             bool textResult = false) {
    auto function = std::make_unique<CExtensionFunction>();
    function->name = name;
    function->externalName = name;
    function->id = id;
    function->argumentCount = argumentCount;
    if (textResult) {
        function->resultType = EXTENSION_TYPE_TEXT;
        function->argumentTypes[0] = EXTENSION_TYPE_TEXT;
    }
    return function;
}

TEST(ExtensionLibrary, InitialisationReceivesTheTableAndItsSize) {
    exttest::GameFolder game;
    // Libraries load only from the game folder, so the built extension is copied there first.
    std::filesystem::copy_file(RUNNER_TEST_EXTENSION_PATH, game.Path() / "TestExt.so");
    Script_Reset(4);
    // Index 3 is what the library looks up by name; it comes back below as 100003, which is 100000
    // + 3.
    Script_Add(3, "qvl_Script_probe", 0);

    auto package = std::make_unique<CExtensionPackage>();
    package->name = "TestExt";
    package->options = {{"bank", "bWFzdGVyLmJhbms=", CExtensionOption::KIND_TEXT}};
    auto file = std::make_unique<CExtensionFile>();
    file->fileName = "TestExt.so";
    file->functions.push_back(Function("test_ext_table_size", 0, 0));
    file->functions.push_back(Function("test_ext_initialisations", 1, 0));
    file->functions.push_back(Function("test_ext_script_index", 2, 0));
    file->functions.push_back(Function("test_ext_option", 3, 1, true));
    package->files.push_back(std::move(file));
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    packages.push_back(std::move(package));
    Extension_SetPackages(std::move(packages));

    Console_BeginCapture();
    Extension_Load();
    const std::string log = Console_EndCapture();
    // The library logs the size it was handed at initialisation, and function 0 must later report
    // the same 792.
    EXPECT_NE(log.find("test extension initialised with 792 bytes"), std::string::npos) << log;

    RValue args[1];
    Value_InitString(&args[0], "bank");
    LocalValue result;
    // A result that is not a number becomes -1, which none of the expected values equals. The raw
    // value stays in result for the text case.
    const auto call = [&](int32_t id, int32_t argc) {
        EXPECT_TRUE(Extension_Call(nullptr, nullptr, id, argc, args, &result.value));
        return Value_Kind(&result.value) == VALUE_NUMBER ? result.value.real : -1.0;
    };
    EXPECT_EQ(call(0, 0), 792);
    // The initialisation export ran exactly once.
    EXPECT_EQ(call(1, 0), 1);
    EXPECT_EQ(call(2, 0), 100003);
    call(3, 1);
    ASSERT_EQ(Value_Kind(&result.value), VALUE_STRING);
    // The option is stored as Base64, but the library receives the decoded text.
    EXPECT_STREQ(result.value.str->text, "master.bank");
    Value_Destroy(&args[0]);

    // Packages, library and scripts are global, so they are cleared by hand here; there is no
    // fixture to do it.
    Extension_Unload();
    Script_Clear();
}

#else

// Keeps the same test name, so a build without the library reports a skip instead of silently
// lacking the test.
TEST(ExtensionLibrary, InitialisationReceivesTheTableAndItsSize) {
    GTEST_SKIP() << "not built: the test extension library is not part of this build";
}

#endif

}  // namespace

}  // namespace extension_library_test
