/*
 * Checks that the holder stack returns its latest entry, or null when empty, and survives being
 * popped past its bottom.
 */
#include "code/gc.h"

#include <gtest/gtest.h>

namespace gc_test {

namespace {

// Distinct addresses standing for objects; the holder stack never reads them.
QBObjectBase* Fake(int& storage) {
    return reinterpret_cast<QBObjectBase*>(&storage);
}

TEST(HolderStack, TopFollowsPushesAndPopsNeverGoBelowEmpty) {
    int first = 0;
    int second = 0;
    int third = 0;
    EXPECT_EQ(GCRoot_Top(), nullptr);
    GCRoot_Push(Fake(first));
    GCRoot_Push(Fake(second));
    EXPECT_EQ(GCRoot_Top(), Fake(second));
    GCRoot_Pop(1);
    EXPECT_EQ(GCRoot_Top(), Fake(first));
    // Only first is left, so a count of 5 exceeds the depth and must stop at empty.
    GCRoot_Pop(5);
    EXPECT_EQ(GCRoot_Top(), nullptr);
    // Popping while empty must leave no negative depth, or the next push would not show up as the
    // top.
    GCRoot_Pop(1);
    GCRoot_Push(Fake(third));
    EXPECT_EQ(GCRoot_Top(), Fake(third));
    GCRoot_Pop(0);
    EXPECT_EQ(GCRoot_Top(), Fake(third));
    GCRoot_Pop(1);
    EXPECT_EQ(GCRoot_Top(), nullptr);
}

}  // namespace

}  // namespace gc_test
