// Objects held only by a stack, queue, priority queue or grid survive collections while
// they are stored there, and are collected once the structure lets go of them.
#include <gtest/gtest.h>

#include <functional>

#include "code/gc_test_support.h"
#include "support/ds_grid.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_stack.h"

namespace ds_stack_gc_test {

namespace {

using gctest::CollectNow;
using gctest::ObjectValue;
using gctest::TrackedObject;
using gctest::Tracker;

class DsKeepsAliveTest : public gctest::GcTest {};

struct Case {
    const char* kind;
    int id;
    // Stores the value in the structure; then lets go of it.
    std::function<void(const RValue*)> store;
    std::function<void()> release;
};

TEST_F(DsKeepsAliveTest, ObjectHeldOnlyByTheStructureLivesUntilReleased) {
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    CDS_Grid grid(2, 2);
    RValue zero{};
    zero.kind = VALUE_NUMBER;
    const Case cases[] = {
        {"stack", 901, [&](const RValue* v) { stack.Push(v); }, [&] { stack.Clear(); }},
        {"queue", 902, [&](const RValue* v) { queue.Enqueue(v); }, [&] { queue.Clear(); }},
        {"priority value", 903, [&](const RValue* v) { priority.Add(v, &zero); }, [&] { priority.Clear(); }},
        {"priority key", 904, [&](const RValue* v) { priority.Add(&zero, v); }, [&] { priority.Clear(); }},
        {"grid", 905, [&](const RValue* v) { grid.Set(1, 1, v); }, [&] { grid.Set(1, 1, &zero); }},
    };
    for (const Case& c : cases) {
        const RValue v = ObjectValue(new TrackedObject(c.id));
        c.store(&v);
        CollectNow(0);
        GC_FullCollect();
        EXPECT_TRUE(Tracker::IsAlive(c.id)) << c.kind;
        c.release();
        GC_FullCollect();
        EXPECT_FALSE(Tracker::IsAlive(c.id)) << c.kind;
    }
}

TEST_F(DsKeepsAliveTest, DequeuedObjectLeavesNoHiddenHolder) {
    CDS_Queue queue;
    RValue n{};
    n.kind = VALUE_NUMBER;
    const RValue v = ObjectValue(new TrackedObject(911));
    queue.Enqueue(&v);
    queue.Enqueue(&n);
    {
        RValue out{};
        out.kind = VALUE_UNDEFINED;
        ASSERT_TRUE(queue.Dequeue(&out));
        Value_Destroy(&out);
    }
    GC_FullCollect();
    EXPECT_FALSE(Tracker::IsAlive(911));
    EXPECT_EQ(queue.Size(), 1);
}

}  // namespace

}  // namespace ds_stack_gc_test
