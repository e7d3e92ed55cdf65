// The ds_stack_*, ds_queue_* and ds_priority_* built-ins: argument rules, results, the
// missing-structure error and reference passing.
#include <gtest/gtest.h>

#include <string>

#include "function/array_test_support.h"
#include "function/function_ds.h"
#include "function/function_ds_stack_handlers.h"
#include "function/function_registry.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_stack.h"

namespace ds_stack_builtins_test {

namespace {

using arrtest::Args;
using arrtest::ErrorOf;
using arrtest::Result;
using arrtest::Text;

// ErrorOf hands back the raised text and the tests compare it in full. An index that was never
// created, one already destroyed, a negative one and a call with no arguments must all produce
// this wording.
constexpr const char* kMissing = "Data structure with index does not exist.";

// Structures live in tables that outlast a single test. Each test relies on those tables being
// empty at its start, because it creates structures and then addresses them by the literal indexes
// 0 and 1.
class DsSequenceBuiltinTest : public arrtest::BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        // The tests reach the built-ins by name, so the group has to be registered before the
        // first Do or Call.
        DataStructures_Register();
    }
    void TearDown() override {
        // Without these three resets a leftover structure would keep index 0 occupied, and the
        // next test's first create would return another index.
        DsStacks_ResetForTest();
        DsQueues_ResetForTest();
        DsPriorities_ResetForTest();
        BuiltinTest::TearDown();
    }
};

TEST_F(DsSequenceBuiltinTest, StackPushPopTopAndErrors) {
    EXPECT_EQ(Do("ds_stack_create"), "0");
    Args push;
    // The first argument is the stack index and the rest are pushed left to right, so 1, 2,
    // "three" gives size 3 with "three" on top.
    push.Real(0).Real(1).Real(2).Text("three");
    Result r;
    arrtest::Call("ds_stack_push", r, push);
    EXPECT_EQ(Do("ds_stack_size", 0.0), "3");
    EXPECT_EQ(Do("ds_stack_pop", 0.0), "three");
    EXPECT_EQ(Do("ds_stack_top", 0.0), "2");
    EXPECT_EQ(Do("ds_stack_empty", 0.0), "0");
    Do("ds_stack_clear", 0.0);
    // An empty but live stack answers undefined for both top and pop; the error is kept for calls
    // that find no stack.
    EXPECT_EQ(Do("ds_stack_top", 0.0), "undefined");
    EXPECT_EQ(Do("ds_stack_pop", 0.0), "undefined");
    EXPECT_EQ(Do("ds_stack_empty", 0.0), "1");
    // A push without values raises, like a missing stack.
    EXPECT_EQ(ErrorOf([&] { Do("ds_stack_push", 0.0); }), kMissing);
    Do("ds_stack_destroy", 0.0);
    // The first destroy freed index 0, so repeating it is a lookup failure rather than a silent
    // no-op.
    EXPECT_EQ(ErrorOf([&] { Do("ds_stack_destroy", 0.0); }), kMissing);
    EXPECT_EQ(ErrorOf([&] { Do("ds_stack_size", -1.0); }), kMissing);
    EXPECT_EQ(ErrorOf([&] { Do("ds_stack_pop"); }), kMissing);
}

TEST_F(DsSequenceBuiltinTest, ExistsAnswersPerKind) {
    Do("ds_stack_create");
    Do("ds_queue_create");
    Do("ds_queue_create");
    Do("ds_priority_create");
    // The second argument selects the kind, and indexes are counted separately per kind. With one
    // stack and two queues alive, index 1 is absent for 3 (stacks) but present for 4 (queues).
    EXPECT_EQ(Do("ds_exists", 0.0, 3.0), "1");
    EXPECT_EQ(Do("ds_exists", 1.0, 3.0), "0");
    EXPECT_EQ(Do("ds_exists", 1.0, 4.0), "1");
    EXPECT_EQ(Do("ds_exists", 0.0, 6.0), "1");
    EXPECT_EQ(Do("ds_exists", 0.0, 5.0), "0");
    Do("ds_queue_destroy", 1.0);
    EXPECT_EQ(Do("ds_exists", 1.0, 4.0), "0");
}

TEST_F(DsSequenceBuiltinTest, PoppedStringIsReleasedOnceWhenDropped) {
    Do("ds_stack_create");
    Do("ds_queue_create");
    arrtest::Pool pool;
    RValue s = arrtest::Str(pool, "only");
    Args push;
    push.Real(0).Value(s);
    // The baseline is taken after the argument list is built, so any reference held there is
    // already included and only the two stored copies add to it.
    const int32_t before = s.str->count;
    Result r;
    arrtest::Call("ds_stack_push", r, push);
    arrtest::Call("ds_queue_enqueue", r, push);
    EXPECT_EQ(s.str->count, before + 2);
    {
        // The results live in an inner scope so that their destruction can be observed: the count
        // must then fall by exactly two, one for each structure.
        Result popped;
        Args a;
        a.Real(0);
        arrtest::Call("ds_stack_pop", popped, a);
        Result dequeued;
        arrtest::Call("ds_queue_dequeue", dequeued, a);
        EXPECT_EQ(s.str->count, before + 2);  // the references moved into the results
    }
    EXPECT_EQ(s.str->count, before);
}

TEST_F(DsSequenceBuiltinTest, QueueEnqueueHeadTailDequeue) {
    Do("ds_queue_create");
    Args enqueue;
    // Values join at the tail in argument order, so 1 becomes the head and 2 the tail.
    enqueue.Real(0).Real(1).Real(2);
    Result r;
    arrtest::Call("ds_queue_enqueue", r, enqueue);
    EXPECT_EQ(Do("ds_queue_head", 0.0), "1");
    EXPECT_EQ(Do("ds_queue_tail", 0.0), "2");
    EXPECT_EQ(Do("ds_queue_dequeue", 0.0), "1");
    EXPECT_EQ(Do("ds_queue_size", 0.0), "1");
    // No values: a live queue is left alone without an error; a missing one raises.
    EXPECT_EQ(ErrorOf([&] { Do("ds_queue_enqueue", 0.0); }), "<no error>");
    EXPECT_EQ(Do("ds_queue_size", 0.0), "1");
    EXPECT_EQ(ErrorOf([&] { Do("ds_queue_enqueue", 5.0, 1.0); }), kMissing);
    Do("ds_queue_dequeue", 0.0);
    EXPECT_EQ(Do("ds_queue_head", 0.0), "undefined");
    EXPECT_EQ(Do("ds_queue_tail", 0.0), "undefined");
    EXPECT_EQ(Do("ds_queue_dequeue", 0.0), "undefined");
}

TEST_F(DsSequenceBuiltinTest, CopyChecksBothStructures) {
    Do("ds_queue_create");
    Do("ds_queue_create");
    Args enqueue;
    // Only queue 1 receives a value. Finding 7 at the head of queue 0 later proves that the first
    // argument of the copy is the destination and the second the source.
    enqueue.Real(1).Real(7);
    Result r;
    arrtest::Call("ds_queue_enqueue", r, enqueue);
    // The destination 0 exists here, so the error can only come from the missing source 9.
    EXPECT_EQ(ErrorOf([&] { Do("ds_queue_copy", 0.0, 9.0); }), kMissing);
    Do("ds_queue_copy", 0.0, 1.0);
    EXPECT_EQ(Do("ds_queue_head", 0.0), "7");
}

TEST_F(DsSequenceBuiltinTest, PriorityResultsForEmptyAndFilledQueues) {
    Do("ds_priority_create");
    // On an empty queue the delete call answers 0 while the find calls answer undefined; scripts
    // can see the difference.
    EXPECT_EQ(Do("ds_priority_delete_max", 0.0), "0");
    EXPECT_EQ(Do("ds_priority_find_max", 0.0), "undefined");
    EXPECT_EQ(Do("ds_priority_find_min", 0.0), "undefined");
    Do("ds_priority_add", 0.0, 10.0, 1.0);
    // Adding 10 again does not replace the first entry: both stay, with priorities 1 and 2.
    // Looking up the priority of 10 then reports 1, from the entry added first.
    Do("ds_priority_add", 0.0, 10.0, 2.0);
    Do("ds_priority_add", 0.0, 20.0, 0.5);
    EXPECT_EQ(Do("ds_priority_find_priority", 0.0, 10.0), "1");
    EXPECT_EQ(Do("ds_priority_find_priority", 0.0, 99.0), "undefined");
    // Moving 20 from 0.5 to 5 puts it above both tens. It becomes the maximum, delete_min takes
    // the 10 with priority 1, and removing 20 leaves one entry.
    Do("ds_priority_change_priority", 0.0, 20.0, 5.0);
    EXPECT_EQ(Do("ds_priority_find_max", 0.0), "20");
    EXPECT_EQ(Do("ds_priority_delete_min", 0.0), "10");
    Do("ds_priority_delete_value", 0.0, 20.0);
    EXPECT_EQ(Do("ds_priority_size", 0.0), "1");
    EXPECT_EQ(ErrorOf([&] { Do("ds_priority_add", 3.0, 1.0, 1.0); }), kMissing);
}

TEST_F(DsSequenceBuiltinTest, ReadFlagsAndWrittenTexts) {
    Do("ds_stack_create");
    EXPECT_EQ(Do("ds_stack_write", 0.0), "6700000000000000");
    // A third argument of 0 reads the current format.
    Args read;
    read.Real(0).Text("670000000100000000000000000000000000F03F").Real(0);
    Result r;
    arrtest::Call("ds_stack_read", r, read);
    EXPECT_EQ(Do("ds_stack_top", 0.0), "1");
    // A priority text read with the legacy flag true: every record a string.
    Do("ds_priority_create");
    // The priority records come before the value records, which is why "p" is found as the
    // priority of "v" afterwards.
    const std::string legacy = std::string("F7010000") + "01000000" + "00000000" + "0000000000000000" +
                               "01000000" + "70" + "00000000" + "0000000000000000" + "01000000" + "76";
    Args pread;
    pread.Real(0).Text(legacy.c_str()).Bool(true);
    arrtest::Call("ds_priority_read", r, pread);
    EXPECT_EQ(Do("ds_priority_find_max", 0.0), "v");
    Args findPriority;
    findPriority.Real(0).Text("v");
    EXPECT_EQ(arrtest::CallText("ds_priority_find_priority", findPriority), "p");
    // The text is read before the lookup: a missing queue still raises the error.
    EXPECT_EQ(ErrorOf([&] {
                  Args a;
                  a.Real(4).Text("");
                  Result res;
                  arrtest::Call("ds_queue_read", res, a);
              }),
              kMissing);
}

}  // namespace

}  // namespace ds_stack_builtins_test
