/*
 * Checks the table that maps built-in names to handlers and argument counts. An id is the position
 * at which a name was added, and a lookup goes from name to id, then from id to entry. The table
 * is global and shares its name lookup with the script list, so both are cleared around each test.
 * It stores the caller's name pointers, which means the strings passed in must outlive their
 * entries.
 */
#include "function/function_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/console.h"
#include "script/script.h"

namespace function_registry_test {

namespace {

// The three handlers do nothing and are never called; they exist to give distinct addresses, so a
// test can tell which registration an entry came from.
void HandlerA(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}
void HandlerB(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}
void HandlerC(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

class FunctionRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        // Scripts are cleared as well because a script left over from another test would shadow a
        // built-in of the same name.
        Script_Clear();
    }
    void TearDown() override {
        Function_Clear();
        Script_Clear();
    }
};

TEST_F(FunctionRegistryTest, IdsAreRegistrationOrderAndDuplicatesKeepTheEarlierEntry) {
    ASSERT_TRUE(Function_Add("draw_text", HandlerA, 3));
    ASSERT_TRUE(Function_Add("show_message", HandlerB, 1));
    // The repeated name is accepted and takes id 2, but a lookup still returns 0, the earlier
    // entry.
    ASSERT_TRUE(Function_Add("draw_text", HandlerC, -1));
    EXPECT_EQ(Function_GetCount(), 3);

    int32_t id = 77;
    EXPECT_TRUE(Function_Find("show_message", &id));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(Function_Find("draw_text", &id));
    EXPECT_EQ(id, 0);

    // Replacement follows the same rule as lookup: entry 0 changes and its duplicate at 2 keeps
    // HandlerC.
    Function_Replace("draw_text", HandlerB);
    EXPECT_EQ(Function_GetEntry(0)->handler, HandlerB);
    EXPECT_EQ(Function_GetEntry(0)->argumentCount, 3);  // the count stays
    EXPECT_EQ(Function_GetEntry(2)->handler, HandlerC);

    Function_Replace("no_such_function", HandlerA);  // nothing happens
    EXPECT_EQ(Function_GetEntry(1)->handler, HandlerB);
}

TEST_F(FunctionRegistryTest, MissingNamesAndShadowingByScripts) {
    ASSERT_TRUE(Function_Add("player_update_stats", HandlerA, 0));
    // The output starts at a value no lookup here returns, so reading -1 afterwards proves that a
    // failed search writes it. It is set again before each failing call for the same reason.
    int32_t id = 5;
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_EQ(id, -1);
    id = 5;
    EXPECT_FALSE(Function_Find(nullptr, &id));
    EXPECT_EQ(id, -1);
    id = 5;
    EXPECT_FALSE(Function_Find("Player_Update_Stats", &id));  // case-sensitive
    EXPECT_EQ(id, -1);

    // A script of the same exact name shadows the built-in.
    Script_Add(4, "player_update_stats", 0);
    EXPECT_TRUE(Function_Find("player_update_stats", &id));
    // Script ids are offset by a base, so script 4 cannot be confused with built-in 4.
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 4);
}

TEST_F(FunctionRegistryTest, GrowthKeepsEveryEntryAndClearStartsOver) {
    // The table keeps the registration's strings, so they live as long as the table does.
    constexpr int kFirst = FUNCTION_TABLE_FIRST_CAPACITY;
    std::vector<std::string> names;
    // The whole list is filled before a pointer is taken from it. Adding to the vector later could
    // move the strings and leave the table with dangling names.
    for (int i = 0; i <= kFirst; ++i) names.push_back("f" + std::to_string(i));
    for (int i = 0; i < kFirst; ++i)
        ASSERT_TRUE(Function_Add(names[i].c_str(), i % 2 ? HandlerA : HandlerB, i));
    EXPECT_EQ(Function_GetCapacity(), kFirst);
    // This is the first entry beyond the starting capacity, so it triggers exactly one growth
    // step.
    ASSERT_TRUE(Function_Add(names[kFirst].c_str(), HandlerC, -1));
    EXPECT_EQ(Function_GetCapacity(), kFirst + FUNCTION_TABLE_GROWTH);
    EXPECT_EQ(Function_GetCount(), kFirst + 1);
    for (int i = 0; i <= kFirst; ++i) {
        int32_t id = -1;
        // The name is built anew, so a match depends on its characters and not on the stored
        // pointer.
        ASSERT_TRUE(Function_Find(("f" + std::to_string(i)).c_str(), &id));
        EXPECT_EQ(id, i);
        const BuiltinFunction* entry = nullptr;
        BuiltinHandler handler = nullptr;
        // Starts at -2 because -1 is a valid argument count and could pass for a written value.
        int32_t count = -2;
        Function_GetInfo(id, &entry, &handler, &count);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(entry->name), "f" + std::to_string(i));
        EXPECT_EQ(handler, i == kFirst ? HandlerC : (i % 2 ? HandlerA : HandlerB));
        EXPECT_EQ(count, i == kFirst ? -1 : i);
    }

    Function_Clear();
    EXPECT_EQ(Function_GetCount(), 0);
    // Clearing gives the storage back, so the next add starts again at the first capacity.
    EXPECT_EQ(Function_GetCapacity(), 0);
    int32_t id = 0;
    EXPECT_FALSE(Function_Find("f3", &id));
    ASSERT_TRUE(Function_Add("again", HandlerA, 1));
    EXPECT_EQ(Function_GetCapacity(), kFirst);
    EXPECT_TRUE(Function_Find("again", &id));
    EXPECT_EQ(id, 0);
}

TEST_F(FunctionRegistryTest, GetInfoOutsideTheBuiltinsLeavesOutputsAlone) {
    ASSERT_TRUE(Function_Add("a", HandlerA, 2));
    ASSERT_TRUE(Function_Add("b", HandlerB, 4));
    const BuiltinFunction marker{};
    // With two entries, 2 is the first id past the end; the extremes cover negative and very large
    // ids.
    for (int32_t id : {-1, 2, 100000, 500000, INT32_MIN, INT32_MAX}) {
        const BuiltinFunction* entry = &marker;
        BuiltinHandler handler = HandlerC;
        int32_t count = 99;
        Function_GetInfo(id, &entry, &handler, &count);
        EXPECT_EQ(entry, &marker) << id;
        EXPECT_EQ(handler, HandlerC) << id;
        EXPECT_EQ(count, 99) << id;
        EXPECT_EQ(Function_GetEntry(id), nullptr) << id;
    }
    // Null outputs are skipped.
    BuiltinHandler handler = nullptr;
    Function_GetInfo(1, nullptr, &handler, nullptr);
    EXPECT_EQ(handler, HandlerB);
}

TEST_F(FunctionRegistryTest, NamesOfSixtyFourBytesAreRefusedNotCut) {
    // 63 characters plus the terminating zero fill 64 bytes, which makes 63 the longest accepted
    // name.
    const std::string longest(63, 'n');
    const std::string tooLong(64, 'n');
    ASSERT_TRUE(Function_Add(longest.c_str(), HandlerA, 0));

    Console_BeginCapture();
    EXPECT_FALSE(Function_Add(tooLong.c_str(), HandlerB, 0));
    EXPECT_FALSE(Function_Add((tooLong + "xyz").c_str(), HandlerB, 0));
    EXPECT_FALSE(Function_Add(nullptr, HandlerB, 0));
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("longer than 63 bytes; not registered"), std::string::npos) << log;

    EXPECT_EQ(Function_GetCount(), 1);
    int32_t id = -5;
    EXPECT_FALSE(Function_Find(tooLong.c_str(), &id));
    EXPECT_EQ(id, -1);
    // The 63-byte entry is not mistaken for the refused 64-byte name.
    EXPECT_TRUE(Function_Find(longest.c_str(), &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Function_GetEntry(0)->handler, HandlerA);
}

}  // namespace

}  // namespace function_registry_test
