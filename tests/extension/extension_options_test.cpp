// Extension options: Base64 values read as bools, numbers or texts by their kind, one at
// a time, as a struct, or as a list of names.
#include "extension/extension_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/member_names.h"
#include "code/value.h"
#include "extension/extension_package.h"

namespace extension_options_test {

namespace {

// Installs one package with an option of each kind for every test and clears the global package
// list afterwards. The package sits at index 1 behind an empty slot, so lookups by index and by
// name must both cope with a slot that holds nothing.
class ExtensionOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto package = std::make_unique<CExtensionPackage>();
        package->name = "FMODKWS";
        package->options = {
            {"enabled", "VHJ1ZQ==", CExtensionOption::KIND_BOOL},       // "True"
            {"lower", "dHJ1ZQ==", CExtensionOption::KIND_BOOL},         // "true"
            {"volume", "My4yNQ==", CExtensionOption::KIND_NUMBER},      // "3.25"
            {"bank", "bWFzdGVyLmJhbms=", CExtensionOption::KIND_TEXT},  // "master.bank"
            {"odd", "eA==", 7},                                         // "x", an unknown kind
            {"empty", "", CExtensionOption::KIND_TEXT},
        };
        std::vector<std::unique_ptr<CExtensionPackage>> packages;
        packages.push_back(nullptr);
        packages.push_back(std::move(package));
        Extension_SetPackages(std::move(packages));
    }
    void TearDown() override { Extension_ClearPackages(); }
};

TEST_F(ExtensionOptionsTest, ValuesAreDecodedByKind) {
    // The expected number is compared only for bools and numbers, and the text only where one is
    // given. For the other rows the 0 is just a filler.
    struct Case {
        const char* name;
        uint32_t kind;
        double real;
        const char* text;
    };
    const Case cases[] = {
        {"enabled", VALUE_BOOL, 1, nullptr},      {"lower", VALUE_BOOL, 0, nullptr},  // only "True" is true
        {"volume", VALUE_NUMBER, 3.25, nullptr},  {"bank", VALUE_STRING, 0, "master.bank"},
        {"empty", VALUE_STRING, 0, ""},           {"odd", VALUE_UNDEFINED, 0, nullptr},
        {"missing", VALUE_UNDEFINED, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalValue value;
        Extension_GetOptionValueByIndex(1, c.name, &value.value);
        EXPECT_EQ(Value_Kind(&value.value), c.kind);
        if (c.kind == VALUE_BOOL || c.kind == VALUE_NUMBER) {
            // A bool keeps its value in the same field as a number, so one comparison serves both
            // kinds.
            EXPECT_EQ(value.value.real, c.real);
        }
        if (c.text != nullptr) {
            EXPECT_STREQ(value.value.str->text, c.text);
        }

        // The lookup by package name must give the same kind as the one by index.
        LocalValue byName;
        Extension_GetOptionValue("FMODKWS", c.name, &byName.value);
        EXPECT_EQ(Value_Kind(&byName.value), c.kind);
    }
    EXPECT_EQ(Extension_GetOptionReal("FMODKWS", "volume"), 3.25);
    EXPECT_EQ(Extension_GetOptionReal("FMODKWS", "enabled"), 1);
    EXPECT_EQ(Extension_GetOptionReal("FMODKWS", "lower"), 0);
    // An unknown package reads as 0, the same answer as the false option "lower", so a caller
    // cannot tell the two apart from the number alone.
    EXPECT_EQ(Extension_GetOptionReal("nobody", "volume"), 0);
    EXPECT_STREQ(Extension_GetOptionText("FMODKWS", "bank"), "master.bank");
    // The text getter ignores the kind: a bool option gives its decoded text, not "1".
    EXPECT_STREQ(Extension_GetOptionText("FMODKWS", "enabled"), "True");
    EXPECT_STREQ(Extension_GetOptionText("FMODKWS", "missing"), "");
}

TEST_F(ExtensionOptionsTest, AllOptionsAsAStructAndAsNames) {
    // All six count, including the one with an unknown kind and the one with an empty value.
    EXPECT_EQ(Extension_GetOptionCount(1), 6);
    LocalValue options;
    Extension_GetOptions(1, &options.value);
    ASSERT_EQ(Value_Kind(&options.value), VALUE_OBJECT);
    const RValue* volume = options.value.obj->FindVarRefByName("volume");
    ASSERT_NE(volume, nullptr);
    // Struct members are converted by kind as in the single lookups, so "volume" is the number
    // 3.25 and not its text.
    EXPECT_EQ(volume->real, 3.25);
    const RValue* bank = options.value.obj->FindVarRefByName("bank");
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->str->text, "master.bank");

    LocalValue names;
    Extension_GetOptionNames(1, &names.value);
    ASSERT_EQ(Value_Kind(&names.value), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(names.value.arr), 6);
    EXPECT_STREQ(Array_GetElementPtr(names.value.arr, 0)->str->text, "enabled");
    // Names keep the order in which the options were declared, so index 5 is the sixth and last
    // one.
    EXPECT_STREQ(Array_GetElementPtr(names.value.arr, 5)->str->text, "empty");
}

TEST_F(ExtensionOptionsTest, IndicesWithoutPackageGiveNeutralResults) {
    // One index below the list, one naming the empty slot and one just past the end, as the list
    // has two slots.
    for (int32_t index : {-1, 0, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Extension_GetOptionCount(index), -1);
        LocalValue value;
        // Starts from a number so that the undefined result must have been written by the call.
        // The value is set again before each getter, or the undefined left by the previous one
        // would hide a getter that writes nothing.
        Value_SetReal(&value.value, 5);
        Extension_GetOptions(index, &value.value);
        EXPECT_EQ(Value_Kind(&value.value), VALUE_UNDEFINED);
        Value_SetReal(&value.value, 5);
        Extension_GetOptionNames(index, &value.value);
        EXPECT_EQ(Value_Kind(&value.value), VALUE_UNDEFINED);
        Value_SetReal(&value.value, 5);
        Extension_GetOptionValueByIndex(index, "volume", &value.value);
        EXPECT_EQ(Value_Kind(&value.value), VALUE_UNDEFINED);
    }
}

}  // namespace

}  // namespace extension_options_test
