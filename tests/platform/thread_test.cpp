/*
 * Runs real threads through Thread_Start and Thread_Join, and checks the exit code, the
 * main-thread test, the system-visible name, the stop flag and the mutex. The thread bodies are
 * lambdas without captures, so they reach the test through the record's data pointer or through
 * static variables. Those statics outlive a case, so each case sets them before it starts a
 * thread, and reads the results after the join or through an atomic.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>

#include "platform/mutex.h"
#include "platform/thread.h"

namespace thread_test {

namespace {

TEST(Thread, StartRunsFunctionOffTheMainThreadAndJoins) {
    // The main-thread test relies on a per-thread value: this thread stores 1 in a fresh slot, and
    // a started thread must not see it.
    Thread_SetTLS(Thread_AllocTLS(), 1);
    ASSERT_TRUE(Thread_IsMainThread());
    static std::atomic<int> sawMain;
    // -1 is neither answer the thread can store, so a body that never ran fails the check for 0.
    sawMain = -1;
    for (int kind : {0, 1, 2, 7}) {
        ThreadRecord record;
        int payload = 41;
        // The payload lives on this stack frame, so the join below must come before the pass ends.
        // The body returns 41 + 1 = 42 as the exit code.
        ASSERT_TRUE(Thread_Start(
            &record,
            [](ThreadRecord* r) {
                sawMain = Thread_IsMainThread() ? 1 : 0;
                return *static_cast<int*>(r->data) + 1;
            },
            &payload, "test", kind));
        Thread_Join(&record);
        EXPECT_FALSE(record.running);
        EXPECT_EQ(record.exitCode, 42);
        EXPECT_EQ(sawMain, 0);
    }
    EXPECT_TRUE(Thread_IsMainThread());
}

// Threads carry their names for the system's per-thread tools; a name longer than the 15
// characters the system keeps is cut, not refused (a refusal would leave no name at all).
TEST(Thread, StartedThreadsCarryTheirNames) {
    struct Row {
        const char* name;
        const char* seen;
    };
    // The second name is cut after 15 characters, which leaves the trailing space in place.
    const Row rows[] = {{"GC Thread", "GC Thread"}, {"ALCdevice_null thread", "ALCdevice_null "}};
    for (const Row& row : rows) {
        static std::string seen;
        seen.clear();
        ThreadRecord record;
        ASSERT_TRUE(Thread_Start(
            &record,
            [](ThreadRecord*) {
                // 15 characters and the terminating zero.
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                seen = name;
                return 0;
            },
            nullptr, row.name, ThreadPriority_Normal));
        Thread_Join(&record);
        EXPECT_EQ(seen, row.seen) << row.name;
    }
}

TEST(Thread, StopFlagEndsALoopingThread) {
    ThreadRecord record;
    static std::atomic<int> loops;
    loops = 0;
    ASSERT_TRUE(Thread_Start(
        &record,
        [](ThreadRecord* r) {
            while (!r->stop) {
                ++loops;
                Thread_Sleep(1);
            }
            return 0;
        },
        nullptr, "loop", ThreadPriority_Normal));
    // Stop only once the loop is known to run, so a slow start cannot hide a thread
    // that ignores its stop flag.
    for (int waited = 0; loops.load() == 0 && waited < 5000; ++waited) Thread_Sleep(1);
    ASSERT_GT(loops.load(), 0);
    Thread_StopAndJoin(&record);
    EXPECT_FALSE(record.running);
}

TEST(ThreadMutex, IsRecursiveAndExcludesOtherThreads) {
    Mutex mutex;
    Mutex_Init(&mutex, "TestMutex");
    static Mutex* shared;
    static long counter;
    shared = &mutex;
    counter = 0;
    ASSERT_TRUE(Mutex_Lock(&mutex));
    ASSERT_TRUE(Mutex_Lock(&mutex));  // the holder may enter again
    Mutex_Unlock(&mutex);
    Mutex_Unlock(&mutex);
    ThreadRecord records[4];
    for (ThreadRecord& record : records) {
        ASSERT_TRUE(Thread_Start(
            &record,
            [](ThreadRecord*) {
                for (int i = 0; i < 10000; ++i) {
                    MutexGuard guard(shared);
                    // A plain long, so the guard alone keeps increments from being lost: 4 threads
                    // x 10000 must give exactly 40000.
                    ++counter;
                }
                return 0;
            },
            nullptr, "adder", ThreadPriority_Normal));
    }
    for (ThreadRecord& record : records) Thread_Join(&record);
    EXPECT_EQ(counter, 40000);
    Mutex_Destroy(&mutex);
    EXPECT_EQ(mutex.section, nullptr);
}

}  // namespace

}  // namespace thread_test
