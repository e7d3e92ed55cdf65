// The runner interface table as a library sees it: its fixed size and positions, the
// entries implemented by the table itself, and the services not offered yet answering
// neutrally instead of leaving null entries to crash a library. The entries that forward
// to the async events, data structures, buffers and save area are in
// runner_interface_services_test.cpp.
#include "extension/runner_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "extension/extension_package.h"
#include "platform/mutex.h"
#include "script/script.h"
#include "sprite/sprite_download.h"

namespace runner_interface_test {

namespace {

// Each test takes a freshly filled table, calls the runner through its entries as a library would,
// and checks the outcome through the runner's own functions or by looking into the values. The
// table belongs to the test object, but most of what the entries act on is state of the whole
// process: scripts, extension packages, the header flag, the current builtin's name. The fixture
// therefore resets the error state and fills the table before each test, and clears that shared
// state afterwards. The sprite table is outside this clean-up, so the test that uses it empties it
// itself.
class RunnerInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Error_ResetStateForTest();
        RunnerInterface_Fill(&table_);
    }
    // GoogleTest runs this even when an ASSERT ends a test early, so a failure halfway leaves no
    // scripts or packages behind for the next test.
    void TearDown() override {
        RunnerInterface_SetHeaderFlag(false);
        Extension_ClearPackages();
        Script_Clear();
        CurrentBuiltinName = nullptr;
        Error_ResetStateForTest();
    }
    // Starts zeroed, so an entry that the fill leaves out stays null and is caught by the walk
    // over all entries.
    QBRunnerInterface table_{};
};

TEST_F(RunnerInterfaceTest, NinetyNineEntriesInTheirFixedPlaces) {
    // Sizes and offsets are counted in pointers, so the checks hold for any pointer width. An
    // entry inserted or removed in the middle shifts the later ones and stops the build here;
    // index 98 is the last of 99.
    static_assert(sizeof(QBRunnerInterface) == 99 * sizeof(void*));
    static_assert(offsetof(QBRunnerInterface, scriptFind) == 30 * sizeof(void*));
    static_assert(offsetof(QBRunnerInterface, none) == 31 * sizeof(void*));
    static_assert(offsetof(QBRunnerInterface, userVariable) == 54 * sizeof(void*));
    static_assert(offsetof(QBRunnerInterface, base64Encode) == 65 * sizeof(void*));
    static_assert(offsetof(QBRunnerInterface, arrayLength) == 98 * sizeof(void*));
    void* entries[99];
    // The entries have many different types, so the bytes are copied into plain pointers to walk
    // them by index. The size assertion above guarantees that exactly 99 fit.
    std::memcpy(entries, &table_, sizeof entries);
    for (int i = 0; i < 99; ++i) {
        // Index 31 is the field "none", whose offset is asserted above: the single entry that must
        // be null.
        if (i == 31) {
            EXPECT_EQ(entries[i], nullptr);
        } else {
            EXPECT_NE(entries[i], nullptr) << "entry " << i;
        }
    }
    // This entry is data, not a function. The address is compared, not the number, so that a
    // library and the runner count on the same counter.
    EXPECT_EQ(table_.asyncRequestId, RunnerInterface_AsyncRequestCounter());
    EXPECT_EQ(*table_.userVariable, 0);
}

TEST_F(RunnerInterfaceTest, Base64EncodeRefusesAnOutputWithoutRoomForTheZero) {
    char out[16];
    // The filler makes a write by a refused call visible.
    std::memset(out, '#', sizeof out);
    // In both lengths tried, the room needed is the encoded text plus four: 3 bytes give 4
    // characters and need 8, 4 bytes give 8 characters and need 12. One byte less is refused.
    EXPECT_FALSE(table_.base64Encode("abc", 3, out, 7));
    EXPECT_EQ(out[0], '#');  // nothing written
    EXPECT_TRUE(table_.base64Encode("abc", 3, out, 8));
    EXPECT_STREQ(out, "YWJj");
    EXPECT_FALSE(table_.base64Encode("abcd", 4, out, 11));
    EXPECT_TRUE(table_.base64Encode("abcd", 4, out, 12));
    EXPECT_STREQ(out, "YWJjZA==");
    EXPECT_FALSE(table_.base64Encode("abc", 3, out, 3));
    EXPECT_FALSE(table_.base64Encode(nullptr, 3, out, 16));
}

TEST_F(RunnerInterfaceTest, ValueEntries) {
    LocalValue value;
    table_.valueSetString(&value.value, "text");
    EXPECT_EQ(table_.valueKind(&value.value), VALUE_STRING);
    LocalValue copy;
    table_.valueCopy(&copy.value, &value.value);
    EXPECT_EQ(copy.value.str, value.value.str);  // shared, reference taken
    EXPECT_EQ(value.value.str->count, 2);
    // Overwriting the copy must give back its reference, which is why the count of the shared
    // string falls from 2 to 1 below.
    table_.valueSetUndefined(&copy.value);
    EXPECT_EQ(Value_Kind(&copy.value), VALUE_UNDEFINED);
    EXPECT_EQ(copy.value.flags, 0u);
    EXPECT_EQ(value.value.str->count, 1);

    const double reals[3] = {1.5, -2, 8};
    table_.valueMakeRealArray(&value.value, 3, reals);
    ASSERT_EQ(table_.arrayLength(&value.value), 3);
    EXPECT_EQ(Array_GetElementPtr(value.value.arr, 2)->real, 8);
    // The copy is undefined here and a real two lines on. Both answer -1, so a caller can ask for
    // the length without checking the kind first.
    EXPECT_EQ(table_.arrayLength(&copy.value), -1);
    Value_SetReal(&copy.value, 4);
    EXPECT_EQ(table_.arrayLength(&copy.value), -1);
    EXPECT_EQ(table_.valueReal(&copy.value), 4);
    EXPECT_STREQ(table_.valueKindName(&copy.value), "number");
}

TEST_F(RunnerInterfaceTest, StructEntries) {
    LocalValue object;
    table_.structCreate(&object.value);
    ASSERT_EQ(Value_Kind(&object.value), VALUE_OBJECT);
    table_.structAddBool(&object.value, "on", true);
    table_.structAddReal(&object.value, "gain", 0.5);
    table_.structAddInt(&object.value, "count", 3);
    // Needs more than 32 bits: cut to an int32_t it would read back as 0.
    table_.structAddInt64(&object.value, "big", 1LL << 40);
    table_.structAddString(&object.value, "name", "bank");
    LocalValue text;
    Value_SetString(&text.value, "copied");
    table_.structAddValue(&object.value, "value", &text.value);

    const RValue* gain = table_.structMember(&object.value, "gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->real, 0.5);
    EXPECT_EQ(table_.structMember(&object.value, "big")->i64, 1LL << 40);
    EXPECT_STREQ(table_.structMember(&object.value, "value")->str->text, "copied");

    // Names: at most the room given; the total is always the member count.
    const char* names[8] = {};
    // The count goes both ways: in, the room in the array; out, the names written. With room for 2
    // of the 6 members, the third slot must keep its null.
    int32_t count = 2;
    EXPECT_EQ(table_.structMemberNames(&object.value, names, &count), 6);
    EXPECT_EQ(count, 2);
    EXPECT_NE(names[0], nullptr);
    EXPECT_EQ(names[2], nullptr);
    count = 8;
    EXPECT_EQ(table_.structMemberNames(&object.value, names, &count), 6);
    EXPECT_EQ(count, 6);
    // Searched instead of compared by position, so the test does not depend on the order in which
    // members are listed.
    std::vector<std::string> seen(names, names + 6);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "gain"), seen.end());
    // With no array and no count the call just reports the total, which lets a library size its
    // array first.
    EXPECT_EQ(table_.structMemberNames(&object.value, nullptr, nullptr), 6);

    // A value that is no struct changes nothing and finds nothing.
    LocalValue number;
    Value_SetReal(&number.value, 1);
    table_.structAddReal(&number.value, "gain", 2);
    EXPECT_EQ(table_.structMember(&number.value, "gain"), nullptr);
    count = 4;
    EXPECT_EQ(table_.structMemberNames(&number.value, names, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(RunnerInterfaceTest, StructArgumentNamesTheBuiltinWhenRefused) {
    RValue args[2];
    Value_InitReal(&args[0], 1);
    Value_InitReal(&args[1], 2);
    // The error text begins with this name. It is global, so TearDown sets it back to null.
    CurrentBuiltinName = "fmod_play";
    try {
        // The index counts from 0 and the message from 1: index 1 is reported as "argument 2".
        table_.structArgument(args, 1);
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "fmod_play argument 2 incorrect type (number) expecting a struct (object)");
    }
    LocalValue object;
    table_.structCreate(&object.value);
    // The result is the argument's own address, not a copy, so what a library adds through it
    // lands in the caller's struct.
    EXPECT_EQ(table_.structArgument(&object.value, 0), &object.value);
}

TEST_F(RunnerInterfaceTest, LookupsOptionsHeaderAndMutexes) {
    Script_Reset(3);
    // Slot 2 comes back as 100002, the slot plus 100000. scriptFind takes the name without its
    // "qvl_Script_" prefix, while functionFind below takes it whole.
    Script_Add(2, "qvl_Script_fmod_update", 0);
    EXPECT_EQ(table_.scriptFind("fmod_update"), 100002);
    EXPECT_EQ(table_.scriptFind("nothing"), -1);
    int32_t id = 0;
    EXPECT_TRUE(table_.functionFind("qvl_Script_fmod_update", &id));
    EXPECT_EQ(id, 100002);

    auto package = std::make_unique<CExtensionPackage>();
    package->name = "FMODKWS";
    package->options = {{"volume", "My4yNQ==", CExtensionOption::KIND_NUMBER}};
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    packages.push_back(std::move(package));
    Extension_SetPackages(std::move(packages));
    // The number, text and value entries must agree on 3.25, although the package stores the
    // option in another form.
    EXPECT_EQ(table_.optionReal("FMODKWS", "volume"), 3.25);
    EXPECT_STREQ(table_.optionText("FMODKWS", "volume"), "3.25");
    LocalValue option;
    table_.optionValue(&option.value, "FMODKWS", "volume");
    EXPECT_EQ(option.value.real, 3.25);

    EXPECT_EQ(table_.headerFlag(), 0);
    // Set after the table was filled: the entry has to read the flag at each call, not keep the
    // value from the fill.
    RunnerInterface_SetHeaderFlag(true);
    EXPECT_EQ(table_.headerFlag(), 1);

    Mutex* mutex = table_.mutexCreate("library lock");
    ASSERT_NE(mutex, nullptr);
    table_.mutexLock(mutex);
    table_.mutexUnlock(mutex);
    table_.mutexDestroy(mutex);
    // A null mutex must be accepted, so a library may destroy one it never created.
    table_.mutexDestroy(nullptr);
}

TEST_F(RunnerInterfaceTest, ADownloadReservesAnEmptySpriteAndItsRequest) {
    Sprite_ResetTable();
    // A negative start value, so the check for a valid index passes only if the call really stored
    // one.
    int32_t sprite = -7;
    void* record = table_.spriteReserveDownload(&sprite, 1, 2, 3, 4);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(sprite, 0);
    EXPECT_NE(Sprite_Get(sprite), nullptr);
    // A library sees only an opaque pointer. The cast shows that the four numbers passed arrive in
    // order as origin x and y, frames and flags.
    const auto* request = static_cast<const SpriteAddRequest*>(record);
    EXPECT_EQ(request->index, sprite);
    EXPECT_EQ(request->xOrigin, 1);
    EXPECT_EQ(request->yOrigin, 2);
    EXPECT_EQ(request->frames, 3);
    EXPECT_EQ(request->flags, 4);
    delete request;  // the HTTP layer's clean-up (entry 37) releases it in a game
    // TearDown does not touch sprites, so the reserved one is removed here.
    Sprite_FreeAll();
}

TEST_F(RunnerInterfaceTest, AsyncCallbacksAreTheTableEntries) {
    // The order is fixed: post, create map, add real, add string. The entries differ in type, so
    // they are compared as plain addresses.
    void* callbacks[4] = {};
    RunnerInterface_AsyncCallbacks(callbacks);
    EXPECT_EQ(callbacks[0], reinterpret_cast<void*>(table_.asyncPost));
    EXPECT_EQ(callbacks[1], reinterpret_cast<void*>(table_.dsMapCreate));
    EXPECT_EQ(callbacks[2], reinterpret_cast<void*>(table_.dsMapAddReal));
    EXPECT_EQ(callbacks[3], reinterpret_cast<void*>(table_.dsMapAddString));
}

TEST_F(RunnerInterfaceTest, DebugPrintCutsAt1023Bytes) {
    Console_BeginCapture();
    // The bar follows all 2000 letters, so uncut output would contain 1023 letters and then a bar.
    // Its absence shows the cut, while releasePrint must keep its bar after the full 2000.
    table_.debugPrint("%s|", std::string(2000, 'a').c_str());
    table_.releasePrint("%s|\n", std::string(2000, 'b').c_str());
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find(std::string(1023, 'a')), std::string::npos);
    EXPECT_EQ(log.find(std::string(1023, 'a') + "|"), std::string::npos);
    EXPECT_NE(log.find(std::string(2000, 'b') + "|"), std::string::npos);
}

}  // namespace

}  // namespace runner_interface_test
