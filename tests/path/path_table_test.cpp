// The path table: adding, duplicating, assigning and deleting paths, names and lookups.
#include <gtest/gtest.h>

#include <string>

#include "../code/internal_call_support.h"
#include "path/path.h"
#include "path/path_table.h"

namespace path_table_test {

namespace {

// Exercises the global path table through its index-based functions: slots are appended, emptied,
// refilled and resized, and paths are found by index or by name. The table is shared by the whole
// process, so it is freed around each test, and the tests rely on indices starting at 0. Length,
// capacity and the count of live paths are checked separately, because deleting a path empties its
// slot without shortening the table.
class PathTableTest : public ::testing::Test {
protected:
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override { Path_FreeAll(); }
};

TEST_F(PathTableTest, AddingNamesByIndexAndNeverReusesADeletedSlot) {
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_STREQ(Path_GetName(0), "__newpath0");
    // The first addition finds capacity 0, where growing by half gives nothing, so it becomes 0 +
    // 11.
    EXPECT_EQ(Path_GetCapacity(), 11);
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_GetName(1), "__newpath1");
    EXPECT_STREQ(Path_GetName(0), "<undefined>");
    EXPECT_EQ(Path_Find(0), nullptr);
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_TRUE(Path_Exists(1));
    EXPECT_EQ(Path_Count(), 1);
    EXPECT_EQ(Path_GetLength(), 2);
    // 2 equals the table length, so it is the first index past the end.
    for (int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Path_Find(bad), nullptr);
        EXPECT_STREQ(Path_GetName(bad), "<undefined>");
    }
}

TEST_F(PathTableTest, TheCapacityGrowsByHalfOrByElevenAndDuplicateFitsItExactly) {
    for (int i = 0; i < 11; ++i) Path_Add();
    EXPECT_EQ(Path_GetCapacity(), 11);
    Path_Add();  // 11 reached: 11 * 3 / 2
    EXPECT_EQ(Path_GetCapacity(), 16);
    // The table held 12 paths in a capacity of 16. Duplicating sets the capacity to the new
    // length, 13, so it shrinks here.
    EXPECT_EQ(Path_Duplicate(3), 12);
    EXPECT_EQ(Path_GetCapacity(), 13);
    Path_Add();
    // All 13 slots were full, so this addition grew the table again: 13 * 3 / 2 = 19.
    EXPECT_EQ(Path_GetCapacity(), 19);
    Path_SetTableLength(1);  // capacity 1: 1 * 3 / 2 is not enough, so length + 11
    Path_Put(0, std::make_unique<CPath>(), "p");
    Path_Add();
    EXPECT_EQ(Path_GetCapacity(), 12);
}

TEST_F(PathTableTest, DuplicateCopiesThePathUnderANewName) {
    CPath* source = Path_Find(Path_Add());
    source->SetKind(1);
    source->SetClosed(false);
    source->AddPoint(1, 2, 3);
    source->AddPoint(4, 6, 3);
    const int32_t copy = Path_Duplicate(0);
    ASSERT_EQ(copy, 1);
    EXPECT_STREQ(Path_GetName(copy), "__newpath1");
    const CPath* c = Path_Find(copy);
    EXPECT_NE(c, source);
    EXPECT_EQ(c->GetCount(), 2);
    EXPECT_EQ(c->GetKind(), 1u);
    // The open step from (1, 2) to (4, 6) is 3 by 4 pixels, so 5 long; the copy must carry the
    // computed length as well as the points.
    EXPECT_EQ(c->GetLength(), 5.0f);
    EXPECT_EQ(Path_Duplicate(7), -1);
    EXPECT_EQ(Path_GetLength(), 2);
}

TEST_F(PathTableTest, FindByNameTakesTheLowestValidIndexAndSkipsNamelessPaths) {
    Path_SetTableLength(4);
    Path_Put(0, std::make_unique<CPath>(), "a");
    Path_Put(1, std::make_unique<CPath>(), "b");
    Path_Put(2, std::make_unique<CPath>(), "b");
    EXPECT_FALSE(Path_Put(2, std::make_unique<CPath>(), "c")) << "a full slot is kept";
    EXPECT_FALSE(Path_Put(4, std::make_unique<CPath>(), "c"));
    EXPECT_EQ(Path_FindByName("b"), 1);
    EXPECT_EQ(Path_FindByName("B"), -1);
    EXPECT_EQ(Path_FindByName(nullptr), -1);
    Path_Delete(1);
    // With slot 1 empty, the search passes over it to the second "b".
    EXPECT_EQ(Path_FindByName("b"), 2);

    // A path assigned into an emptied slot has no name: it reads as "" and is never found.
    EXPECT_TRUE(Path_Assign(1, 0));
    EXPECT_TRUE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(1), "");
    EXPECT_EQ(Path_FindByName(""), -1);
    EXPECT_EQ(Path_FindByName("b"), 2);
}

TEST_F(PathTableTest, AssignCopiesIntoExistingAndEmptySlotsAndRefusesBadIndices) {
    Path_Add();
    Path_Add();
    Path_Find(0)->AddPoint(0, 0, 100);
    Path_Find(0)->AddPoint(0, 9, 100);
    Path_Find(0)->SetPrecision(2);
    EXPECT_TRUE(Path_Assign(1, 0));
    EXPECT_EQ(Path_Find(1)->GetCount(), 2);
    EXPECT_EQ(Path_Find(1)->GetPrecision(), 2u);
    EXPECT_STREQ(Path_GetName(1), "__newpath1") << "the target keeps its name";

    EXPECT_FALSE(Path_Assign(2, 0)) << "target outside the table";
    EXPECT_FALSE(Path_Assign(-1, 0));
    EXPECT_FALSE(Path_Assign(1, 5)) << "source outside the table";
    Path_Delete(0);
    EXPECT_FALSE(Path_Assign(1, 0)) << "source slot empty";
    // The refused assignment must leave the target as it was, with the two points from the earlier
    // one.
    EXPECT_EQ(Path_Find(1)->GetCount(), 2);
}

TEST_F(PathTableTest, AssigningAPathToItselfIsAnError) {
    Path_Add();
    EXPECT_EQ(inttest::ErrorOf([] { Path_Assign(0, 0); }), "ERROR: Can not assign a path to itself!");
    // With errors trapped, the call returns and its false result can be checked. Trapping and the
    // error state are global, so both are put back before the next test.
    Error_SetTrapped(true);
    EXPECT_FALSE(Path_Assign(0, 0));
    Error_SetTrapped(false);
    Error_ResetStateForTest();
}

TEST_F(PathTableTest, FreeAllEmptiesTheTable) {
    Path_Add();
    Path_Add();
    Path_FreeAll();
    EXPECT_EQ(Path_GetLength(), 0);
    EXPECT_EQ(Path_GetCapacity(), 0);
    EXPECT_EQ(Path_Count(), 0);
    // Unlike deletion, freeing the table lets index 0 be given out again.
    EXPECT_EQ(Path_Add(), 0);
    Path_ResetTableStorage();
    EXPECT_EQ(Path_GetLength(), 0);
}

}  // namespace

}  // namespace path_table_test
