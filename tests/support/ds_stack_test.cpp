// Stacks: order, growth, copies, the collector proxy and the text form.
#include <gtest/gtest.h>

#include <string>

#include "code/object.h"
#include "code/script_error.h"
#include "function/array_test_support.h"
#include "support/ds_stack.h"

namespace ds_stack_test {

namespace {

using arrtest::Num;
using arrtest::Pool;
using arrtest::Result;
using arrtest::Str;
using arrtest::Text;

// Most tests work on local CDS_Stack objects; the index table matters only to the last one, which
// expects its first create to return 0. Error state is reset on both sides so that nothing carries
// over between tests.
class DsStackTest : public ::testing::Test {
protected:
    void SetUp() override { Error_ResetStateForTest(); }
    void TearDown() override {
        DsStacks_ResetForTest();
        Error_ResetStateForTest();
    }
};

TEST_F(DsStackTest, SeventeenPushesGrowBySixteenAndPopInReverse) {
    CDS_Stack stack;
    for (int i = 0; i < 17; ++i) {
        RValue v = Num(i);
        stack.Push(&v);
    }
    EXPECT_EQ(stack.GetCount(), 17);
    // Seventeen values do not fit in one step of 16 slots, so a second step brings the capacity to
    // 32.
    EXPECT_EQ(stack.GetCapacity(), 32);
    Result out;
    for (int i = 16; i >= 0; --i) {
        ASSERT_TRUE(stack.Pop(&out.v));
        EXPECT_EQ(Text(out.v), std::to_string(i));
    }
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.GetCapacity(), 32);  // storage kept
    // Popping an empty stack leaves the result alone.
    Value_SetReal(&out.v, 7);
    EXPECT_FALSE(stack.Pop(&out.v));
    EXPECT_EQ(out.v.real, 7);
    // Top returns a null pointer for an empty stack, so callers must check it before
    // dereferencing.
    EXPECT_EQ(stack.Top(), nullptr);
}

TEST_F(DsStackTest, PoppedStringPassesItsReferenceAndLeavesRealZero) {
    Pool pool;
    RValue s = Str(pool, "abc");
    const int32_t before = s.str->count;
    CDS_Stack stack;
    stack.Push(&s);
    EXPECT_EQ(s.str->count, before + 1);
    Result out;
    ASSERT_TRUE(stack.Pop(&out.v));
    EXPECT_EQ(s.str->count, before + 1);  // moved, not copied
    EXPECT_EQ(out.v.str, s.str);
    // The count is 0 by now, but Slot still reaches the kept storage. The vacated slot must hold a
    // plain zero: if it still named the string, two places would claim the single reference that
    // moved to the result.
    const RValue* vacated = stack.Slot(0);
    ASSERT_NE(vacated, nullptr);
    EXPECT_EQ(vacated->kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(vacated->i64, 0);
}

TEST_F(DsStackTest, CopyTakesSizesAndOwnReferences) {
    Pool pool;
    RValue s = Str(pool, "x");
    CDS_Stack a;
    CDS_Stack b;
    RValue one = Num(1);
    a.Push(&one);
    a.Push(&s);
    // The destination starts longer than the source, three values against two, so the copy has to
    // shrink the count as well as replace values.
    b.Push(&one);
    b.Push(&one);
    b.Push(&one);
    const int32_t before = s.str->count;
    b.Copy(&a);
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.GetCapacity(), a.GetCapacity());
    EXPECT_EQ(s.str->count, before + 1);
    // Clearing the source drops its reference. The string stays readable through b because the
    // copy took one of its own.
    a.Clear();
    EXPECT_EQ(Text(*b.Top()), "x");
    // A null source empties the destination and also gives up its storage, whereas popping the
    // last value keeps the capacity.
    b.Copy(nullptr);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.GetCapacity(), 0);
}

TEST_F(DsStackTest, ProxyOnlyForManagedValues) {
    Pool pool;
    CDS_Stack stack;
    RValue n = Num(1);
    RValue s = Str(pool, "s");
    stack.Push(&n);
    stack.Push(&s);
    EXPECT_EQ(stack.Proxy(), nullptr);
    // Numbers and strings need no collector proxy. The array is the first managed value, so
    // pushing it brings the proxy into being, and clearing the stack removes it again.
    RValue array = arrtest::Numbers(pool, {1, 2});
    stack.Push(&array);
    EXPECT_NE(stack.Proxy(), nullptr);
    stack.Clear();
    EXPECT_EQ(stack.Proxy(), nullptr);
}

TEST_F(DsStackTest, TextRoundTripsAndEmptyStackHasKnownText) {
    CDS_Stack empty;
    EXPECT_EQ(empty.WriteToString(), "6700000000000000");
    Pool pool;
    CDS_Stack stack;
    RValue one = Num(1);
    RValue a = Str(pool, "a");
    stack.Push(&one);
    stack.Push(&a);
    const std::string text = stack.WriteToString();
    CDS_Stack back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    ASSERT_EQ(back.GetCount(), 2);
    // Reading sizes the storage to the record count, 2 here, not to the 16-slot step that pushes
    // use.
    EXPECT_EQ(back.GetCapacity(), 2);
    EXPECT_EQ(Text(*back.Top()), "a");
    Result out;
    back.Pop(&out.v);
    back.Pop(&out.v);
    EXPECT_EQ(Value_Kind(&out.v), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(out.v.real, 1);
}

TEST_F(DsStackTest, RefusedTextsLeaveTheStackAsItWas) {
    CDS_Stack stack;
    RValue nine = Num(9);
    stack.Push(&nine);
    // The texts fail at different points, some on the version and some on the count. In each case
    // the old contents may be dropped only once the text has been accepted.
    const char* refused[] = {
        "6800000000000000",          // version 104
        "6400000000000000",          // version 100
        "67000000FFFFFFFF",          // negative count
        "67000000FFFFFF7F00000000",  // a count the text cannot hold
        "",                          // no version at all
    };
    for (const char* text : refused) {
        EXPECT_FALSE(stack.ReadFromString(text, false)) << text;
        // This has to be an ASSERT, because the next line dereferences Top, which is null on an
        // empty stack.
        ASSERT_EQ(stack.GetCount(), 1) << text;
        EXPECT_EQ(stack.Top()->real, 9) << text;
    }
}

TEST_F(DsStackTest, LegacyFlagReadsEveryRecordAsAString) {
    // Version 103, count 1, then a legacy record: kind 0, real 2.0, string "hi".
    const std::string text =
        std::string("67000000") + "01000000" + "00000000" + "0000000000000040" + "02000000" + "6869";
    CDS_Stack stack;
    // With the flag true the record's kind 0 and real 2.0 do not decide the value; its string part
    // does.
    ASSERT_TRUE(stack.ReadFromString(text.c_str(), true));
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(Value_Kind(stack.Top()), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(Text(*stack.Top()), "hi");
}

TEST_F(DsStackTest, TableHandsOutLowestFreeIndex) {
    EXPECT_EQ(DsStack_Create(), 0);
    EXPECT_EQ(DsStack_Create(), 1);
    EXPECT_EQ(DsStack_Create(), 2);
    // Take moves ownership out of the table, and reset destroys the stack at once, leaving a hole
    // at index 1.
    DsTables_Stacks().Take(1).reset();
    EXPECT_EQ(DsStack_Find(1), nullptr);
    int32_t highest = 0;
    int32_t length = 0;
    // The return value counts live stacks (0 and 2), highest is the largest live index, and length
    // counts slots including the hole: 2, 2 and 3.
    EXPECT_EQ(DsTables_CountStacks(&highest, &length), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(length, 3);
    // The hole at 1 is filled before the table grows to index 3.
    EXPECT_EQ(DsStack_Create(), 1);
    // Freeing everything empties the slots but keeps the table's length at 3; a highest index of
    // -1 means that none is live.
    DsStacks_FreeAll();
    EXPECT_EQ(DsTables_CountStacks(&highest, &length), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(length, 3);
}

}  // namespace

}  // namespace ds_stack_test
