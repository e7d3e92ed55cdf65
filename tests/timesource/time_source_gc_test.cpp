// A time source keeps its callback object and its arguments alive through the collector for
// exactly as long as it holds them.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/gc_test_support.h"
#include "code/script_ref.h"
#include "timesource/callback_proxy.h"
#include "timesource/time_source.h"
#include "timesource/time_source_test_support.h"

namespace time_source_gc_test {

namespace {

class TimeSourceGcTest : public gctest::GcTest {
protected:
    void SetUp() override {
        gctest::GcTest::SetUp();
        TimeSource_InitRoots();
    }
    void TearDown() override {
        TimeSource_FreeRoots();
        gctest::GcTest::TearDown();
    }
};

TEST_F(TimeSourceGcTest, CallbackAndArgumentsLiveWhileTheSourceHoldsThem) {
    // The callback is a method bound to a tracked object: the object lives while the method does.
    auto* boundSelf = new gctest::TrackedObject(701);
    auto* argument = new gctest::TrackedObject(702);
    RValue callback{};
    callback.kind = VALUE_UNDEFINED;
    Method_Create(&callback, tstest::Record<1>, boundSelf);
    RValue args{};
    args.kind = VALUE_ARRAY;
    args.arr = Array_Create();
    ASSERT_TRUE(Array_Grow(args.arr, 1));
    args.arr->elements[0] = gctest::ObjectValue(argument);
    CConfigurableTimeSource* source = TimeSource_GlobalRoot()->CreateChild(1, 1, &callback, &args, -1, 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->callbackProxy, nullptr);
    EXPECT_EQ(static_cast<TSCallback_GCProxy*>(source->callbackProxy)->Held(), callback.obj);
    // Only the source refers to them now.
    args.arr->elements[0].kind = VALUE_UNDEFINED;
    Value_Destroy(&args);
    Value_Destroy(&callback);

    gctest::CollectNow(4);
    gctest::CollectNow(4);
    EXPECT_TRUE(gctest::Tracker::IsAlive(701));
    EXPECT_TRUE(gctest::Tracker::IsAlive(702));

    TimeSource_GlobalRoot()->DestroyChild(source);
    gctest::CollectNow(4);
    gctest::CollectNow(4);
    EXPECT_FALSE(gctest::Tracker::IsAlive(701));
    EXPECT_FALSE(gctest::Tracker::IsAlive(702));
}

}  // namespace

}  // namespace time_source_gc_test
