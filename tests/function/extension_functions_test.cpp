// The extension-option and external-library built-ins, called through the built-in table:
// argument checks and their messages, option answers for known and unknown extensions,
// and native functions defined, called and released through a real shared object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../header_test_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/struct.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "extension/dll_function.h"
#include "extension/extension_package.h"
#include "extension/extension_test_support.h"
#include "function/function_misc.h"
#include "option/header.h"

namespace extension_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// Reads a header with the given window flags.
void UseHeader(uint32_t windowFlags) {
    // The window flags are the one field the tests vary, because they decide whether the
    // external-library built-ins are registered. The installed header stays until Header_Reset.
    datafile::Gen8Chunk header;
    header.runtimeGeneration = 2;
    header.windowFlags = windowFlags;
    TestHeader_Use(header);
}

std::string TextOf(const RValue& value) {
    // The placeholder keeps a value of the wrong kind or a null text from being dereferenced, and
    // shows up readably in the failure message.
    if (Value_Kind(&value) != VALUE_STRING || value.str == nullptr || value.str->text == nullptr)
        return "<none>";
    return value.str->text;
}

class ExtensionFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        // The header has to be in place before the built-ins are registered, since registration
        // consults its flags to decide on the external_ functions.
        UseHeader(0x2);
        Misc_RegisterFunctions();
        // One package with an option of each kind used here. The option order matters, as the
        // names test expects them back in this order.
        auto package = std::make_unique<CExtensionPackage>();
        package->name = "SoundKit";
        package->options = {
            {"enabled", "VHJ1ZQ==", CExtensionOption::KIND_BOOL},       // "True"
            {"volume", "My4yNQ==", CExtensionOption::KIND_NUMBER},      // "3.25"
            {"bank", "bWFzdGVyLmJhbms=", CExtensionOption::KIND_TEXT},  // "master.bank"
        };
        auto bare = std::make_unique<CExtensionPackage>();
        bare->name = "Bare";
        std::vector<std::unique_ptr<CExtensionPackage>> packages;
        // An empty slot ahead of the real packages: lookups by name must step over it to reach
        // SoundKit and Bare.
        packages.push_back(nullptr);
        packages.push_back(std::move(package));
        packages.push_back(std::move(bare));
        // Ownership of the packages passes to the extension list, and TearDown clears that list
        // again.
        Extension_SetPackages(std::move(packages));
    }
    void TearDown() override {
        Extension_ClearPackages();
        DLL_Reset();
        Header_Reset();
        inttest::InternalFunctionTest::TearDown();
    }
    static void Run(const char* name, Args& args, RValue* out) {
        // The call goes by name through the built-in table, with neither a self nor an other
        // instance.
        inttest::Call(name, out, nullptr, nullptr, args);
    }
    // The result of name(args) as a real (NaN when it is not a number).
    static double Real(const char* name, Args& args) {
        LocalValue out;
        Run(name, args, &out.value);
        // Other kinds, 64-bit integers and bools included, give NaN, so a test that expects those
        // has to use Run and look at the value itself.
        return Value_Kind(&out.value) == VALUE_NUMBER ? out.value.real : std::nan("");
    }
};

TEST_F(ExtensionFunctionsTest, EveryOptionBuiltinChecksItsArgumentCount) {
    struct Case {
        const char* name;
        int given;
        const char* message;
    };
    const Case cases[] = {
        // extension_exists names the other built-in in its message.
        {"extension_exists", 2, "extension_get_option_value() - requires one argument to be passed in"},
        {"extension_exists", 0, "extension_get_option_value() - requires one argument to be passed in"},
        {"extension_get_option_count", 2,
         "extension_get_option_count() - requires one argument to be passed in"},
        {"extension_get_option_names", 0,
         "extension_get_option_names() - requires one argument to be passed in"},
        {"extension_get_options", 3, "extension_get_options() - requires one argument to be passed in"},
        {"extension_get_option_value", 1,
         "extension_get_option_value() - requires two arguments to be passed in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.given));
        Args args;
        // The same text fills every place, because only the number of arguments is under test.
        for (int i = 0; i < c.given; ++i) args.Text("SoundKit");
        LocalValue out;
        const std::string error = ErrorOf([&] { Run(c.name, args, &out.value); });
        // Looks for the message inside the error text, so anything the runtime puts around it does
        // not matter.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(ExtensionFunctionsTest, OptionAnswersForKnownAndUnknownExtensions) {
    Args known, unknown, bare;
    known.Text("SoundKit");
    unknown.Text("Nothing");
    bare.Text("Bare");
    // Comparing through Real also shows that the answer is a plain number and not a bool, which
    // would come back as NaN.
    EXPECT_EQ(Real("extension_exists", known), 1);
    EXPECT_EQ(Real("extension_exists", unknown), 0);

    LocalValue count;
    // The count comes back as a 64-bit integer, so it is read with Run; Real would turn it into
    // NaN.
    Run("extension_get_option_count", known, &count.value);
    ASSERT_EQ(Value_Kind(&count.value), VALUE_INT64);
    EXPECT_EQ(count.value.i64, 3);
    // A known extension without options answers 0, which a script can tell from the undefined
    // given for an unknown extension.
    Run("extension_get_option_count", bare, &count.value);
    ASSERT_EQ(Value_Kind(&count.value), VALUE_INT64);
    EXPECT_EQ(count.value.i64, 0);
    // Unknown extensions give undefined from every query.
    for (const char* name :
         {"extension_get_option_count", "extension_get_option_names", "extension_get_options"}) {
        LocalValue out;
        // The result is filled with 7 beforehand, so finding undefined afterwards shows that the
        // built-in wrote it and did not merely leave the value alone.
        Value_SetReal(&out.value, 7);
        Run(name, unknown, &out.value);
        EXPECT_EQ(Value_Kind(&out.value), VALUE_UNDEFINED) << name;
    }

    LocalValue names;
    Run("extension_get_option_names", known, &names.value);
    ASSERT_EQ(Value_Kind(&names.value), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(names.value.arr), 3);
    EXPECT_EQ(TextOf(names.value.arr->elements[0]), "enabled");
    EXPECT_EQ(TextOf(names.value.arr->elements[1]), "volume");
    EXPECT_EQ(TextOf(names.value.arr->elements[2]), "bank");
}

TEST_F(ExtensionFunctionsTest, OptionValuesOneByOneAndAsAStruct) {
    struct Case {
        const char* extension;
        const char* option;
        uint32_t kind;
        double real;
        const char* text;
    };
    // The kind stored with an option decides the kind of the value returned. A missing option and
    // a missing extension give the same undefined, without an error.
    const Case cases[] = {
        {"SoundKit", "enabled", VALUE_BOOL, 1, nullptr},
        {"SoundKit", "volume", VALUE_NUMBER, 3.25, nullptr},
        {"SoundKit", "bank", VALUE_STRING, 0, "master.bank"},
        {"SoundKit", "missing", VALUE_UNDEFINED, 0, nullptr},
        {"Nothing", "volume", VALUE_UNDEFINED, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + "." + c.option);
        Args args;
        args.Text(c.extension).Text(c.option);
        LocalValue out;
        Run("extension_get_option_value", args, &out.value);
        ASSERT_EQ(Value_Kind(&out.value), c.kind);
        if (c.text != nullptr) {
            EXPECT_EQ(TextOf(out.value), c.text);
        }
        // Bools keep their value in the real field too, so "enabled" is compared as 1 in the same
        // way as a number.
        if (c.kind == VALUE_BOOL || c.kind == VALUE_NUMBER) {
            EXPECT_EQ(out.value.real, c.real);
        }
    }

    Args known;
    known.Text("SoundKit");
    LocalValue options;
    Run("extension_get_options", known, &options.value);
    ASSERT_EQ(Value_Kind(&options.value), VALUE_OBJECT);
    // The struct is searched by slot id rather than by text, so the option's name is first turned
    // into its id. Its members carry the option names and the converted values.
    const RValue* bank = options.value.obj->FindOwnVar(Variable_FindSlotId("bank"));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(TextOf(*bank), "master.bank");
    const RValue* volume = options.value.obj->FindOwnVar(Variable_FindSlotId("volume"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->real, 3.25);
}

// external_define(library, name, convention, result type, n, types...) with the types given.
void DefineArgs(Args& args, const char* library, const char* name, int resultType, int n,
                const std::vector<int>& types) {
    // Five fixed arguments come first, then one per type, so a well-formed call has 5 + n. The
    // types are passed as given and may disagree with n, which the refusal test relies on.
    args.Text(library).Text(name).Real(0).Real(resultType).Real(n);
    for (int type : types) args.Real(type);
}

TEST_F(ExtensionFunctionsTest, ExternalDefineRefusesBadArgumentListsBeforeLoadingAnything) {
    struct Case {
        int n;
        std::vector<int> types;
        const char* message;
    };
    // Seventeen types match an n of 17, so the argument count is right and the limit of 16 is what
    // refuses the call.
    const std::vector<int> seventeen(17, 0);
    // With n = 2 a call needs 7 arguments and the first row passes 8; with n = 3 it needs 8 and
    // the second passes 7. The last two rows have correct counts and fail on their argument types.
    const Case cases[] = {
        {2, {0, 0, 0}, "Wrong number of arguments to external_define()"},  // 6 arguments, n says 2
        {3, {0, 0}, "Wrong number of arguments to external_define()"},
        {17, seventeen, "DLL functions can have at most 16 arguments"},
        {5, {0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {5, {0, 0, 0, 0, 2}, "DLL functions with more than 4 arguments cannot have string arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Args args;
        // No library of this name is provided, so a check made after loading would show up as a
        // different error from the expected one.
        DefineArgs(args, "missing.so", "f", 0, c.n, c.types);
        LocalValue out;
        EXPECT_NE(ErrorOf([&] { Run("external_define", args, &out.value); }).find(c.message),
                  std::string::npos);
        // The result is set to -1 even though the call raises an error.
        EXPECT_EQ(Value_AsReal(&out.value), -1);
    }
    Args tooFew;
    // Four arguments do not even reach the place of n, so this case is refused before any types
    // could be counted.
    tooFew.Text("missing.so").Text("f").Real(0).Real(0);
    LocalValue out;
    EXPECT_NE(ErrorOf([&] {
                  Run("external_define", tooFew, &out.value);
              }).find("Wrong number of arguments to external_define()"),
              std::string::npos);
    // None of the refused calls may leave an entry behind in the function table.
    EXPECT_EQ(DLL_GetFunctionCount(), 0);
}

TEST_F(ExtensionFunctionsTest, DefinedFunctionsAreCalledAndStopAtExternalFree) {
    // The test calls real native code, so it is skipped on a machine where no maths library can be
    // found to copy in.
    if (exttest::MathLibrary().empty()) GTEST_SKIP() << "no maths library to load";
    exttest::GameFolder folder;
    folder.AddMathLibrary("libgamemath.so");

    // The script names "gamemath.dll"; the loader finds it as "libgamemath.so".
    Args defineCos, defineNan, defineFma;
    // The last two numbers are the argument count and the list of types: cos takes one number
    // (type 0), nan below one text (type 1).
    DefineArgs(defineCos, "gamemath.dll", "cos", 0, 1, {0});
    DefineArgs(defineNan, "gamemath.dll", "nan", 0, 1, {1});
    // Four argument types of which one is a text are accepted.
    DefineArgs(defineFma, "gamemath.dll", "fma", 0, 4, {0, 1, 0, 0});
    const double cosId = Real("external_define", defineCos);
    const double nanId = Real("external_define", defineNan);
    ASSERT_GE(cosId, 0);
    ASSERT_GE(nanId, 0);
    EXPECT_GE(Real("external_define", defineFma), 0);

    Args callCos, callNan, wrongCount, none;
    // external_call takes the id given by external_define first, then the function's own
    // arguments; here cos(0), which is exactly 1.
    callCos.Real(cosId).Real(0);
    callNan.Real(nanId).Text("");
    wrongCount.Real(cosId).Real(0).Real(1);
    none.Real(-1).Real(0);
    EXPECT_EQ(Real("external_call", callCos), 1.0);
    EXPECT_TRUE(std::isnan(Real("external_call", callNan)));
    EXPECT_EQ(Real("external_call", wrongCount), 0);  // the count differs from the definition
    EXPECT_EQ(Real("external_call", none), -1);

    // Released by the name the script used, although the loader found a decorated file.
    Args freeIt;
    freeIt.Text("gamemath.dll");
    LocalValue freed;
    Run("external_free", freeIt, &freed.value);
    EXPECT_EQ(Value_Kind(&freed.value), VALUE_UNDEFINED);
    // Freeing keeps the function's entry and clears its module. A call through the old id
    // therefore gives 0, where an id that was never valid gives -1.
    EXPECT_EQ(DLL_GetFunction(static_cast<int32_t>(cosId))->module, nullptr);
    EXPECT_EQ(Real("external_call", callCos), 0);
    // Defining again loads the library again.
    EXPECT_EQ(Real("external_define", defineCos), cosId);
    EXPECT_EQ(Real("external_call", callCos), 1.0);
}

TEST_F(ExtensionFunctionsTest, AFunctionThatCannotBeFoundIsAnError) {
    exttest::GameFolder folder;
    Args args;
    // With n = 0 and no types the argument list is valid, so the call gets past those checks and
    // fails at finding the library.
    DefineArgs(args, "absent.so", "f", 0, 0, {});
    LocalValue out;
    Console_BeginCapture();
    const std::string error = ErrorOf([&] { Run("external_define", args, &out.value); });
    // The library's name goes to the console while the raised error is a general one, so both
    // places are checked.
    EXPECT_NE(Console_EndCapture().find("absent.so"), std::string::npos);
    EXPECT_NE(error.find("Error defining an external function."), std::string::npos) << error;
    EXPECT_EQ(Value_AsReal(&out.value), -1);
}

// A plain test without the fixture, as it has to register the built-ins itself, once for each
// header.
TEST(ExtensionRegistration, ExternalBuiltinsExistOnlyWhileNativeCallsAreAllowed) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "native calls off" : "native calls on");
        // Entries from the pass before would otherwise still be found, and the second pass could
        // not show that the external built-ins are left out.
        Function_Clear();
        UseHeader(off ? 0x2 | kWindowFlagNoNativeCalls : 0x2);
        Misc_RegisterFunctions();
        for (const char* name : {"external_define", "external_call", "external_free"}) {
            int32_t id = -1;
            EXPECT_EQ(Function_Find(name, &id), !off) << name;
        }
        // The extension-option built-ins do not depend on the flag and must be there in both
        // passes.
        int32_t id = -1;
        EXPECT_TRUE(Function_Find("extension_exists", &id));
    }
    // There is no fixture to tidy up here, so the table and the header are emptied by hand for the
    // tests that follow.
    Function_Clear();
    Header_Reset();
}

}  // namespace

}  // namespace extension_functions_test
