// The object table and the least object record.
#include "instance_test_support.h"

namespace object_record_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeObject;

// Index 515 is 512 + 3, so both records share a bucket and a lookup has to compare indices rather
// than take the first record it meets there.
TEST_F(InstanceTest, TheObjectTableFindsRecordsByIndex) {
    EXPECT_EQ(Object_FindRecord(0), nullptr);
    EXPECT_EQ(Object_GetCount(), 0);
    CObjectKW* a = MakeObject(3);
    CObjectKW* b = MakeObject(515);  // the same bucket as 3
    a->SetName("obj_player");
    EXPECT_EQ(Object_FindRecord(3), a);
    EXPECT_EQ(Object_FindRecord(515), b);
    EXPECT_EQ(Object_FindRecord(4), nullptr);
    EXPECT_EQ(Object_FindRecord(-1), nullptr);
    EXPECT_TRUE(Object_Exists(515));
    EXPECT_FALSE(Object_Exists(-3));
    EXPECT_STREQ(Object_GetName(3), "obj_player");
    EXPECT_STREQ(Object_GetName(515), "<undefined>") << "no name";
    EXPECT_STREQ(Object_GetName(9), "<undefined>") << "no record";
    // The count is one past the highest index made, 515 + 1, though the table holds only two
    // records.
    EXPECT_EQ(Object_GetCount(), 516);

    // Insertion refuses a null record and a negative index, and reports both by returning null.
    EXPECT_EQ(Object_InsertRecord(nullptr), nullptr);
    EXPECT_EQ(Object_InsertRecord(std::make_unique<CObjectKW>(-1)), nullptr);

    // A reset brings the count back to 0 as well, unlike deleting records one by one with
    // Object_Delete.
    Object_ResetTable();
    EXPECT_EQ(Object_FindRecord(3), nullptr);
    EXPECT_EQ(Object_GetCount(), 0);
}

TEST_F(InstanceTest, ANewRecordHasTheDefaults) {
    CObjectKW record(4);
    EXPECT_EQ(record.index, 4);
    EXPECT_EQ(record.flags, 0x12u);
    EXPECT_EQ(record.spriteIndex, -1);
    EXPECT_EQ(record.maskIndex, -1);
    EXPECT_EQ(record.parentIndex, -1);
    EXPECT_EQ(record.parent, nullptr);
    EXPECT_STREQ(record.GetName(), "<undefined>");
    record.SetName("");
    EXPECT_STREQ(record.GetName(), "<undefined>") << "an empty name stays none";
}

TEST_F(InstanceTest, ReplacingAParentRecordLeavesNoChildPointingAtTheOldOne) {
    CObjectKW* parent = MakeObject(0);
    CObjectKW* child = MakeObject(1, parent);
    // Making index 0 a second time puts a new record in its place. The local parent keeps the old
    // address from here on, so only the child is examined.
    MakeObject(0);  // replaces the parent
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->parentIndex, 0) << "the index is kept for a later resolution";
}

}  // namespace

}  // namespace object_record_test
