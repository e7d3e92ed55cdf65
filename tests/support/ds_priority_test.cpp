// Priority queues: extreme scans and their tie-breaks, removal moving the last entry,
// value searches within the precision, copies and the text form.
#include <gtest/gtest.h>

#include <string>

#include "code/script_error.h"
#include "function/array_test_support.h"
#include "support/ds_priority.h"

namespace ds_priority_test {

namespace {

using arrtest::Num;
using arrtest::Pool;
using arrtest::Result;
using arrtest::Str;
using arrtest::Text;

// The search precision is shared by all the structures, and one test sets it to 0, so teardown
// puts 1e-08 back; left at 0, it would make later near-equal searches miss.
class DsPriorityTest : public ::testing::Test {
protected:
    void SetUp() override { Error_ResetStateForTest(); }
    void TearDown() override {
        DsPriorities_ResetForTest();
        DsPrecision_Set(1e-08);
        Error_ResetStateForTest();
    }
};

TEST_F(DsPriorityTest, RemovalMovesTheLastEntryIntoTheGap) {
    Pool pool;
    CDS_Priority queue;
    RValue a = Str(pool, "A");
    RValue b = Str(pool, "B");
    RValue c = Str(pool, "C");
    RValue p1 = Num(1);
    RValue p5 = Num(5);
    queue.Add(&a, &p1);
    queue.Add(&b, &p5);
    queue.Add(&c, &p5);
    Result out;
    // Slots start as A(1), B(5), C(5). Taking the minimum empties slot 0, and the last entry, C,
    // fills it, leaving C, B.
    queue.DeleteMin(&out.v);
    EXPECT_EQ(Text(out.v), "A");
    EXPECT_EQ(Text(*queue.ValueAt(0)), "C");
    // C now sits before B, so it wins the tie for the maximum.
    queue.DeleteMax(&out.v);
    EXPECT_EQ(Text(out.v), "C");
    queue.DeleteMax(&out.v);
    EXPECT_EQ(Text(out.v), "B");
    EXPECT_TRUE(queue.Empty());
    // Taking from an empty queue still writes its output: real 0 replaces the "B" left there by
    // the removal before, while the two finds answer null.
    queue.DeleteMax(&out.v);
    EXPECT_EQ(Value_Kind(&out.v), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(out.v.real, 0);
    EXPECT_EQ(queue.FindMax(), nullptr);
    EXPECT_EQ(queue.FindMin(), nullptr);
}

TEST_F(DsPriorityTest, EqualGreatestPrioritiesFavourTheFirstAdded) {
    CDS_Priority queue;
    RValue v1 = Num(10);
    RValue v2 = Num(20);
    RValue p = Num(3);
    queue.Add(&v1, &p);
    queue.Add(&v2, &p);
    // Both entries have priority 3, so a later entry must be strictly better to replace the one
    // found; value 10 in slot 0 wins in both directions.
    EXPECT_EQ(queue.FindMax()->real, 10);
    EXPECT_EQ(queue.FindMin()->real, 10);
}

TEST_F(DsPriorityTest, SearchesUseThePrecisionAndActOnTheFirstEqualValue) {
    CDS_Priority queue;
    RValue v = Num(1);
    RValue p1 = Num(1);
    RValue p2 = Num(2);
    queue.Add(&v, &p1);
    queue.Add(&v, &p2);
    // The gap of 1e-9 is below the 1e-08 precision, so this value counts as equal to the stored 1.
    RValue near = Num(1 + 1e-9);
    ASSERT_NE(queue.FindPriority(&near), nullptr);
    EXPECT_EQ(queue.FindPriority(&near)->real, 1);
    RValue p9 = Num(9);
    // Both entries match, but the change stops at the first: priorities 1, 2 become 9, 2.
    queue.ChangePriority(&near, &p9);
    EXPECT_EQ(queue.PriorityAt(0)->real, 9);
    EXPECT_EQ(queue.PriorityAt(1)->real, 2);
    RValue absent = Num(3);
    // With no matching value, a change or delete leaves the queue alone, so the count is still 2.
    queue.ChangePriority(&absent, &p1);
    queue.DeleteValue(&absent);
    EXPECT_EQ(queue.FindPriority(&absent), nullptr);
    EXPECT_EQ(queue.GetCount(), 2);
    // One match is removed, the entry with priority 9, and the entry with priority 2 moves down to
    // slot 0.
    queue.DeleteValue(&near);
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.PriorityAt(0)->real, 2);
    DsPrecision_Set(0);
    EXPECT_EQ(queue.FindPriority(&near), nullptr);
}

TEST_F(DsPriorityTest, StringPrioritiesOrderAsTexts) {
    CDS_Priority queue;
    Pool pool;
    const char* priorities[] = {"m", "z", "a"};
    // Each value is the position of its priority in the array, so 1 stands for "z" and 2 for "a".
    for (int i = 0; i < 3; ++i) {
        RValue v = Num(i);
        RValue p = Str(pool, priorities[i]);
        queue.Add(&v, &p);
    }
    EXPECT_EQ(queue.FindMax()->real, 1);
    EXPECT_EQ(queue.FindMin()->real, 2);
}

TEST_F(DsPriorityTest, ManagedPriorityMakesTheProxyAndClearDetachesIt) {
    Pool pool;
    CDS_Priority queue;
    RValue v = Num(1);
    RValue array = arrtest::Numbers(pool, {1});
    queue.Add(&v, &v);
    EXPECT_EQ(queue.Proxy(), nullptr);
    // The priority alone is managed here, which shows that priorities are checked for the proxy as
    // well as values.
    queue.Add(&v, &array);
    EXPECT_NE(queue.Proxy(), nullptr);
    CDS_Priority copy;
    copy.Copy(&queue);
    EXPECT_NE(copy.Proxy(), nullptr);
    EXPECT_EQ(copy.GetCount(), 2);
    queue.Clear();
    EXPECT_EQ(queue.Proxy(), nullptr);
    EXPECT_EQ(queue.GetValueCapacity(), 0);
}

TEST_F(DsPriorityTest, TextWritesPrioritiesThenValuesAndRoundTrips) {
    Pool pool;
    CDS_Priority queue;
    RValue v = Str(pool, "a");
    RValue p = Num(2);
    queue.Add(&v, &p);
    // 503, count 1, priority record (real 2), value record (string "a").
    EXPECT_EQ(queue.WriteToString(),
              "F70100000100000000000000000000000000004001000000010000006"
              "1");
    CDS_Priority back;
    ASSERT_TRUE(back.ReadFromString(queue.WriteToString().c_str(), false));
    EXPECT_EQ(Text(*back.FindMax()), "a");
    EXPECT_EQ(back.PriorityAt(0)->real, 2);
    // A count far past what the text holds is refused and the queue kept.
    EXPECT_FALSE(back.ReadFromString("F7010000FFFFFF7F", false));
    // The refused count, FFFFFF7F with the low byte first, is 2147483647; the entry read earlier
    // must survive the failed read.
    EXPECT_EQ(back.GetCount(), 1);
}

}  // namespace

}  // namespace ds_priority_test
