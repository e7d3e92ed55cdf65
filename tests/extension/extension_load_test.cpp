// Binding packages to a real library in the game folder and calling their functions by
// id: the per-id tables, the reserved package, script files, and the lookups by name.
#include "extension/extension_load.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/value.h"
#include "extension/dll_function.h"
#include "extension/extension_call.h"
#include "extension/extension_package.h"
#include "extension_test_support.h"
#include "function/function_registry.h"

namespace extension_load_test {

namespace {

using exttest::GameFolder;

std::unique_ptr<CExtensionFunction> Function(const char* name, const char* external, int32_t id,
                                             int32_t argumentCount) {
    auto function = std::make_unique<CExtensionFunction>();
    function->name = name;
    function->externalName = external;
    function->id = id;
    function->argumentCount = argumentCount;
    return function;
}

class ExtensionLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (exttest::MathLibrary().empty()) GTEST_SKIP() << "no system maths library to load";
        game_ = std::make_unique<GameFolder>();
        game_->AddMathLibrary("maths.so");

        auto maths = std::make_unique<CExtensionPackage>();
        maths->idText = "maths_id";
        maths->name = "Maths";
        auto library = std::make_unique<CExtensionFile>();
        library->fileName = "maths.so";
        library->functions.push_back(Function("math_cos", "cos", 4, 1));
        library->functions.push_back(Function("math_pow", "pow", 1, 2));
        library->functions.push_back(Function("math_missing", "no_such_export", 7, 0));
        maths->files.push_back(std::move(library));
        // Script functions compiled into the game: nothing to bind.
        auto scripts = std::make_unique<CExtensionFile>();
        scripts->fileName = "helpers.qvl";
        scripts->functions.push_back(Function("helper", "helper", 5, 0));
        maths->files.push_back(std::move(scripts));

        // The reserved package is never bound, and its ids do not size the tables.
        auto reserved = std::make_unique<CExtensionPackage>();
        reserved->idText = EXTENSION_RESERVED_PACKAGE;
        reserved->name = "Reserved";
        auto reservedFile = std::make_unique<CExtensionFile>();
        reservedFile->fileName = "maths.so";
        reservedFile->functions.push_back(Function("reserved_cos", "cos", 900, 1));
        reserved->files.push_back(std::move(reservedFile));

        std::vector<std::unique_ptr<CExtensionPackage>> packages;
        packages.push_back(std::move(reserved));
        packages.push_back(nullptr);
        packages.push_back(std::move(maths));
        Extension_SetPackages(std::move(packages));
        Console_BeginCapture();
        Extension_Load();
        log_ = Console_EndCapture();
    }
    void TearDown() override {
        Extension_Unload();
        game_.reset();
    }

    std::unique_ptr<GameFolder> game_;
    std::string log_;
};

TEST_F(ExtensionLoadTest, BindsLibraryFunctionsIntoThePerIdTables) {
    EXPECT_EQ(Extension_GetHighestId(), 7);
    EXPECT_EQ(Extension_GetCallKind(4), EXTENSION_CALL_EXTERNAL);
    EXPECT_EQ(Extension_GetCallKind(1), EXTENSION_CALL_EXTERNAL);
    EXPECT_GE(Extension_GetDefinedIndex(4), 0);
    // A definition that failed keeps its id with no function.
    EXPECT_EQ(Extension_GetCallKind(7), EXTENSION_CALL_EXTERNAL);
    EXPECT_EQ(Extension_GetDefinedIndex(7), -1);
    EXPECT_NE(log_.find("Could not find function \"no_such_export\""), std::string::npos) << log_;
    // Script-file functions and unused ids have no entry.
    EXPECT_EQ(Extension_GetCallKind(5), EXTENSION_CALL_NONE);
    EXPECT_EQ(Extension_GetCallKind(0), EXTENSION_CALL_NONE);
    EXPECT_EQ(Extension_GetCallKind(900), EXTENSION_CALL_NONE);
    EXPECT_EQ(Extension_GetPackage(2)->FindFunction("math_cos")->package, Extension_GetPackage(2));
    EXPECT_EQ(Extension_GetPackage(0)->FindFunction("reserved_cos")->package, nullptr);
    // Only the two defined exports were recorded (the library has no initialisation export).
    EXPECT_EQ(DLL_GetFunctionCount(), 2);
}

TEST_F(ExtensionLoadTest, CallsGoThroughTheTables) {
    RValue args[2];
    Value_InitReal(&args[0], 3);
    Value_InitReal(&args[1], 4);
    LocalValue result;
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, 1, 2, args, &result.value));
    EXPECT_EQ(Value_AsReal(&result.value), 81);
    Value_SetReal(&args[0], 0);
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 500004, 1, args, &result.value));
    EXPECT_EQ(Value_AsReal(&result.value), 1);

    // A failed definition answers 0; ids without function, or outside the tables, fail.
    Value_SetReal(&result.value, 9);
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, 7, 0, args, &result.value));
    EXPECT_EQ(Value_AsReal(&result.value), 0);
    Value_SetReal(&result.value, 9);
    for (int32_t id : {5, 0, 8, -1, 900})
        EXPECT_FALSE(Extension_Call(nullptr, nullptr, id, 1, args, &result.value)) << id;
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 4, 1, args, &result.value));
    EXPECT_EQ(Value_AsReal(&result.value), 9);

    // A function bound to script code runs nothing but counts as called.
    Extension_SetCallEntry(6, EXTENSION_CALL_SCRIPT, -1);
    EXPECT_TRUE(Extension_Call(nullptr, nullptr, 6, 0, args, &result.value));
    EXPECT_EQ(Value_AsReal(&result.value), 9);
}

TEST_F(ExtensionLoadTest, NamesFindPackagesAndFunctions) {
    EXPECT_EQ(Extension_FindByName("Maths"), 2);
    EXPECT_EQ(Extension_FindByName("Reserved"), 0);
    EXPECT_EQ(Extension_FindByName("maths"), -1);
    EXPECT_EQ(Extension_FindByName(""), -1);
    EXPECT_EQ(Extension_FindByName(nullptr), -1);
    EXPECT_EQ(Extension_FindFunctionId("math_pow"), 1);
    EXPECT_EQ(Extension_FindFunctionId("helper"), 5);
    int32_t id = 0;
    ASSERT_TRUE(Function_Find("math_cos", &id));
    EXPECT_EQ(id, 500004);
}

}  // namespace

}  // namespace extension_load_test
