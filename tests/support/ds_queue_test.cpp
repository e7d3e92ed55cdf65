// Queues: order, compaction, clear keeping the storage, copies and the text form.
#include <gtest/gtest.h>

#include <string>

#include "code/script_error.h"
#include "function/array_test_support.h"
#include "support/ds_queue.h"

namespace ds_queue_test {

namespace {

using arrtest::Num;
using arrtest::Pool;
using arrtest::Result;
using arrtest::Str;
using arrtest::Text;

class DsQueueTest : public ::testing::Test {
protected:
    void SetUp() override { Error_ResetStateForTest(); }
    void TearDown() override {
        DsQueues_ResetForTest();
        Error_ResetStateForTest();
    }
};

// Each value equals its place in the order, so a test can tell from the number which entry it was
// given.
void EnqueueNumbers(CDS_Queue* queue, int n) {
    for (int i = 0; i < n; ++i) {
        RValue v = Num(i);
        queue->Enqueue(&v);
    }
}

TEST_F(DsQueueTest, CompactsOnlyOnceHeadPassesSixteenAndHalfTheTail) {
    CDS_Queue queue;
    EnqueueNumbers(&queue, 40);
    Result out;
    // These calls take 0 to 16. Both conditions must hold before entries move: a head above 16,
    // and a head above half the tail.
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(queue.Dequeue(&out.v));
    // Head 17 > 16 but 17 < 40 / 2: not compacted.
    EXPECT_EQ(queue.GetHead(), 17);
    EXPECT_EQ(queue.GetTail(), 40);
    EXPECT_EQ(out.v.real, 16);
    for (int i = 17; i < 20; ++i) ASSERT_TRUE(queue.Dequeue(&out.v));
    EXPECT_EQ(queue.GetHead(), 20);  // 20 is not above 20
    ASSERT_TRUE(queue.Dequeue(&out.v));
    // Head 21 > 20: the 19 live entries moved to the front; the value taken is intact.
    EXPECT_EQ(out.v.real, 20);
    EXPECT_EQ(queue.GetHead(), 0);
    EXPECT_EQ(queue.GetTail(), 19);
    EXPECT_EQ(queue.Size(), 19);
    EXPECT_EQ(queue.Head()->real, 21);
    EXPECT_EQ(queue.Tail()->real, 39);
    // Vacated slots read real 0.
    EXPECT_EQ(queue.Slot(25)->kind, static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(queue.Slot(25)->real, 0);
    // The drain goes through a second compaction: with tail 19, the head reaches 17, above both 16
    // and half of 19. The values must still come out in order from 21 to 39.
    for (int i = 21; i < 40; ++i) {
        ASSERT_TRUE(queue.Dequeue(&out.v));
        EXPECT_EQ(out.v.real, i);
    }
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    EXPECT_FALSE(queue.Dequeue(&out.v));
}

TEST_F(DsQueueTest, StringsSurviveCompactionWithOneReferenceEach) {
    Pool pool;
    RValue s = Str(pool, "kept");
    // Taken while only the test's own holders have the string, so any later difference is the
    // queue's doing.
    const int32_t before = s.str->count;
    CDS_Queue queue;
    EnqueueNumbers(&queue, 20);
    queue.Enqueue(&s);
    Result out;
    for (int i = 0; i < 20; ++i) queue.Dequeue(&out.v);
    // Compacted at the 17th dequeue (head 17 > 21 / 2), then three more taken.
    EXPECT_EQ(queue.GetTail(), 4);
    EXPECT_EQ(queue.Size(), 1);
    // The queue accounts for exactly one reference. A move that copied the record and left the old
    // slot holding it would show a higher count here.
    EXPECT_EQ(s.str->count, before + 1);
    ASSERT_TRUE(queue.Dequeue(&out.v));
    EXPECT_EQ(Text(out.v), "kept");
    // The dequeued value still owns the reference handed over by the queue; overwriting it with a
    // number releases that one and brings the count back to the start.
    Value_SetReal(&out.v, 0);
    EXPECT_EQ(s.str->count, before);
}

TEST_F(DsQueueTest, ClearKeepsStorageAndNextEnqueueWritesUndefinedSlots) {
    CDS_Queue queue;
    EnqueueNumbers(&queue, 3);
    queue.Clear();
    // A cleared queue reports capacity 0, so the next enqueue goes through growth again and brings
    // it to 16.
    EXPECT_EQ(queue.GetCapacity(), 0);
    EXPECT_TRUE(queue.Empty());
    RValue seven = Num(7);
    queue.Enqueue(&seven);
    EXPECT_EQ(queue.GetCapacity(), 16);
    // 203, tail 1, head 0, capacity 16, then 7.0 and 15 undefined records.
    std::string expected = "CB000000010000000000000010000000" + std::string("00000000") + "0000000000001C40";
    // An undefined record is its kind alone, 05000000, with no payload, unlike the number before
    // it, which has eight more bytes.
    for (int i = 0; i < 15; ++i) expected += "05000000";
    EXPECT_EQ(queue.WriteToString(), expected);
}

TEST_F(DsQueueTest, TextKeepsHeadTailAndCapacity) {
    CDS_Queue queue;
    EnqueueNumbers(&queue, 5);
    Result out;
    queue.Dequeue(&out.v);
    const std::string text = queue.WriteToString();
    CDS_Queue back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    // The head is restored as 1 and not shifted to 0, so the text keeps the position of the
    // entries and not just their order.
    EXPECT_EQ(back.GetHead(), 1);
    EXPECT_EQ(back.GetTail(), 5);
    EXPECT_EQ(back.GetCapacity(), 16);
    EXPECT_EQ(back.Head()->real, 1);
    // Writing again must give the same text, which covers the dequeued slot 0 and the eleven
    // unused slots from 5 to 15 as well as the four live ones.
    EXPECT_EQ(back.WriteToString(), text);
}

TEST_F(DsQueueTest, RefusesHeadAndTailOutsideTheSlotsRead) {
    CDS_Queue queue;
    EnqueueNumbers(&queue, 2);
    // Each text lists version, tail, head and capacity, then the slot records. The first three
    // break one bound each of 0 <= head <= tail <= capacity; the last has a different version.
    const char* refused[] = {
        "CB000000"
        "05000000"
        "00000000"
        "02000000"
        "0500000005000000",  // tail past capacity
        "CB000000"
        "01000000"
        "02000000"
        "02000000"
        "0500000005000000",  // head past tail
        "CB000000"
        "01000000"
        "FFFFFFFF"
        "02000000"
        "0500000005000000",  // negative head
        "CC000000"
        "00000000"
        "00000000"
        "00000000",  // version 204
    };
    for (const char* text : refused) {
        EXPECT_FALSE(queue.ReadFromString(text, false)) << text;
        // The same queue is used for all the texts, so a refusal that changed it would also show
        // up in the following rounds. It must still hold 0 and 1.
        EXPECT_EQ(queue.Size(), 2) << text;
        EXPECT_EQ(queue.Tail()->real, 1) << text;
    }
}

TEST_F(DsQueueTest, DeadSlotsReadFromTextHoldNoReference) {
    // Tail 1, head 0, capacity 2: slot 1 (dead) holds a string in the text.
    const std::string text = std::string("CB000000") + "01000000" + "00000000" + "02000000" + "00000000" +
                             "000000000000F03F" + "01000000" + "01000000" + "78";
    // Live slots run from head up to but not including tail, here slot 0 alone. The string record
    // in slot 1 has to be parsed to get past it, but its value is dropped for undefined.
    CDS_Queue queue;
    ASSERT_TRUE(queue.ReadFromString(text.c_str(), false));
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(Value_Kind(queue.Slot(1)), static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(DsQueueTest, CopyTakesHeadTailAndEverySlot) {
    Pool pool;
    RValue s = Str(pool, "s");
    CDS_Queue a;
    EnqueueNumbers(&a, 2);
    a.Enqueue(&s);
    Result out;
    a.Dequeue(&out.v);
    CDS_Queue b;
    // The target starts with 30 entries, and so a capacity of at least 30; the 16 checked below
    // shows that the copy replaces the storage size instead of reusing the larger one.
    EnqueueNumbers(&b, 30);
    b.Copy(&a);
    EXPECT_EQ(b.GetHead(), 1);
    EXPECT_EQ(b.GetTail(), 3);
    EXPECT_EQ(b.GetCapacity(), 16);
    // Clearing the source first shows that the copy's slots do not depend on it.
    a.Clear();
    EXPECT_EQ(Text(*b.Tail()), "s");
}

}  // namespace

}  // namespace ds_queue_test
