// Extension initialisation and finalisation: each file's function runs as the script
// "qvl_Script_<name>" when the game has one, else as the package's extension function.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/script_error.h"
#include "extension/dll_function.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "object/instance_test_support.h"
#include "script/extension_run.h"
#include "script/script.h"

namespace extension_run_test {

namespace {

// One run of an initialisation or finalisation function.
struct RunSeen {
    // "script" or "native", naming the body that ran.
    std::string what;
    // The starting values here and below differ from what the tests expect, so a run whose self
    // was no CInstance fails the checks instead of passing by chance.
    int32_t objectIndex = -2;
    int32_t id = -2;
    float x = -1, y = -1;
    bool listed = true;
    bool selfIsOther = false;
    int argc = -1;
    std::unique_ptr<insttest::Watch> watch;  // whether the instance outlives the run
};
// Filled by the function bodies in call order and read by the tests afterwards; the fixture
// empties it around each test.
std::vector<RunSeen> g_runs;

void Record(const char* what, QBObjectBase* self, QBObjectBase* other, int argc) {
    RunSeen run;
    run.what = what;
    run.selfIsOther = self == other;
    run.argc = argc;
    // When self is not an instance, the fields set here keep their starting values and watch stays
    // null.
    if (auto* instance = dynamic_cast<CInstance*>(self)) {
        run.objectIndex = instance->objectIndex;
        run.id = instance->id;
        run.x = instance->x;
        run.y = instance->y;
        // Asks the object's own instance list, so an instance that knows its object but was never
        // added to it counts as unlisted.
        run.listed = instance->object != nullptr && instance->object->instances.Contains(instance);
        // Taken while the instance is still alive, since the finalisation test asks about it after
        // it has been destroyed.
        run.watch = std::make_unique<insttest::Watch>(instance);
    }
    // The unique_ptr member makes RunSeen move-only, so the record has to be moved in.
    g_runs.push_back(std::move(run));
}

RValue* qvl_Script_audio_start(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue**) {
    Record("script", self, other, argc);
    return result;
}
// The files in the tests name plain "audio_start"; it is the prefixed name of the script that
// matches it.
const CompiledFunctionEntry kAudioStart{"qvl_Script_audio_start", qvl_Script_audio_start};

// A native extension function of the built-in handler's form.
void NativeStop(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue*) {
    Record("native", self, other, argc);
    Value_SetReal(result, 1);
}

// A package with one file per name pair (initialisation, finalisation).
std::unique_ptr<CExtensionPackage> MakePackage(std::vector<std::pair<std::string, std::string>> files) {
    auto package = std::make_unique<CExtensionPackage>();
    package->name = "FMODKWS";
    // An empty name means the file has nothing to run in that phase, so such a file leaves no
    // entry in g_runs.
    for (auto& [init, fin] : files) {
        auto file = std::make_unique<CExtensionFile>();
        file->fileName = "fmodkws.so";
        file->initFunction = init;
        file->finalFunction = fin;
        package->files.push_back(std::move(file));
    }
    return package;
}

class ExtensionRunTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Error_ResetStateForTest();
        g_runs.clear();
        // Three objects give the two phases different indices to report: initialisation is
        // expected on object 2, finalisation on object 0.
        insttest::MakeObject(0);
        insttest::MakeObject(1);
        insttest::MakeObject(2);  // the internal object the table ends with
        Script_Reset(2);
        // Sets the compiled entry by hand, because this fixture never runs the preparation step
        // that would bind it.
        Script_Add(1, "qvl_Script_audio_start", 0)->compiled = &kAudioStart;
    }
    void TearDown() override {
        // Releases the watches held by the records before the base fixture takes its own state
        // down.
        g_runs.clear();
        Extension_Unload();
        Script_Clear();
        Error_ResetStateForTest();
        insttest::InstanceTest::TearDown();
    }

    // Gives the package a native function called name (id 3) bound through the tables.
    static void AddNativeFunction(CExtensionPackage* package, const char* name) {
        auto function = std::make_unique<CExtensionFunction>();
        function->name = name;
        // The id is the link between the two tables: the package maps the name to 3, and the call
        // entry set below maps 3 to the entry point index, which leads to NativeStop. The function
        // goes into the first file although the tests name it from a later one, so the lookup must
        // cover the whole package.
        function->id = 3;
        package->files[0]->functions.push_back(std::move(function));
        const int32_t index = DLL_DefineEntryPoint(name, reinterpret_cast<void*>(&NativeStop),
                                                   DLL_EXPORT_BUILTIN, 0, nullptr, false);
        Extension_SetCallEntry(3, EXTENSION_CALL_EXTERNAL, index);
    }
};

TEST_F(ExtensionRunTest, InitialisationRunsScriptsAndFunctionsOnAnUnlistedInstanceOfTheInternalObject) {
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    packages.push_back(nullptr);  // an empty slot is skipped
    packages.push_back(MakePackage({{"audio_start", ""}, {"", "x"}, {"audio_native", ""}}));
    // Has to happen before the packages are moved away below. Index 1 is the real package, as slot
    // 0 is the empty one.
    AddNativeFunction(packages[1].get(), "audio_native");
    Extension_SetPackages(std::move(packages));

    ASSERT_TRUE(Extension_Initialize());
    // Three files give two runs, because the middle one has no initialisation name.
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].what, "script");
    EXPECT_EQ(g_runs[1].what, "native");
    for (const RunSeen& run : g_runs) {
        EXPECT_EQ(run.objectIndex, 2);
        EXPECT_EQ(run.id, 0);
        EXPECT_EQ(run.x, 0.0f);
        EXPECT_EQ(run.y, 0.0f);
        EXPECT_FALSE(run.listed);
        EXPECT_TRUE(run.selfIsOther);
        EXPECT_EQ(run.argc, 0);
        EXPECT_TRUE(run.watch->Alive());  // left to the collector
    }
}

TEST_F(ExtensionRunTest, FinalisationRunsOnATemporaryInstanceOfObjectZero) {
    auto package = MakePackage({{"", "audio_start"}, {"", "audio_native"}});
    AddNativeFunction(package.get(), "audio_native");
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    packages.push_back(std::move(package));
    Extension_SetPackages(std::move(packages));

    ASSERT_TRUE(Extension_Finalize());
    // Both files name a finalisation function, so a script and a native function each get an
    // instance to check.
    ASSERT_EQ(g_runs.size(), 2u);
    for (const RunSeen& run : g_runs) {
        EXPECT_EQ(run.objectIndex, 0);
        EXPECT_FALSE(run.listed);
        EXPECT_FALSE(run.watch->Alive());  // destroyed after its file
    }
}

TEST_F(ExtensionRunTest, AFunctionThatCannotBeFoundStopsTheWalk) {
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    // The second file's names would resolve to the script, so an empty g_runs at the end shows
    // that the walk stopped at the first file in both phases.
    packages.push_back(MakePackage({{"nowhere", "nowhere_either"}, {"audio_start", "audio_start"}}));
    Extension_SetPackages(std::move(packages));

    try {
        Extension_Initialize();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "Could not locate initialization function nowhere");
    }
    try {
        Extension_Finalize();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "Could not locate finalization function nowhere_either");
    }
    // With errors trapped the raise no longer throws, and the same failures come back as a false
    // result.
    Error_SetTrapped(true);
    EXPECT_FALSE(Extension_Initialize());
    EXPECT_FALSE(Extension_Finalize());
    EXPECT_TRUE(g_runs.empty());  // the later file never ran
}

TEST_F(ExtensionRunTest, AScriptThatCannotRunReportsWhy) {
    // The script is still found by name but has no body, which gives a different error from a name
    // that matches nothing.
    Script_GetByIndex(1)->compiled = nullptr;
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    packages.push_back(MakePackage({{"audio_start", ""}}));
    Extension_SetPackages(std::move(packages));
    try {
        Extension_Initialize();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(),
                     "In script qvl_Script_audio_start:\nthe script is not bound to a compiled function");
    }
}

}  // namespace

}  // namespace extension_run_test
