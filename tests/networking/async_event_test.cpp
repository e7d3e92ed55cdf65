#include "networking/async_event.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/script_error.h"
#include "networking/async_test_support.h"

namespace async_event_test {

namespace {

// A map index no map holds: destroying it does nothing (only -1 raises).
constexpr int32_t kNoSuchMap = 1000;

class AsyncEventTest : public ::testing::Test {
protected:
    void SetUp() override { async_test::Install(); }
    void TearDown() override {
        async_test::Uninstall();
        Buffer_FreeAll();
    }
};

// A map holding one entry, as a producer would post it.
int32_t MapWith(const char* key, const char* value) {
    const int32_t map = async_test::Create();
    async_test::AddString(map, key, value);
    return map;
}

TEST_F(AsyncEventTest, PostedEventsFireInPostingOrderWithTheirMapAndTheMapIsDestroyed) {
    const int32_t first = MapWith("n", "first");
    const int32_t second = MapWith("n", "second");
    AsyncEvent_Post(first, ASYNC_EVENT_SOCIAL);
    AsyncEvent_Post(second, ASYNC_EVENT_SAVE_LOAD);
    EXPECT_EQ(HttpRequest_Count(), 2);

    Http_DispatchCompleted();

    const auto& fired = async_test::Fired();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].eventNumber, ASYNC_EVENT_SOCIAL);
    EXPECT_EQ(fired[0].asyncLoad, first);
    EXPECT_EQ(fired[0].map.at("n"), "first");
    EXPECT_EQ(fired[1].eventNumber, ASYNC_EVENT_SAVE_LOAD);
    EXPECT_EQ(fired[1].map.at("n"), "second");
    // Both result maps and the records' header maps are gone; async_load is back to -1.
    EXPECT_EQ(async_test::LiveCount(), 0);
    EXPECT_EQ(HttpRequest_Count(), 0);
    EXPECT_EQ(AsyncEvent_GetAsyncLoad(), -1);
}

TEST_F(AsyncEventTest, NumbersOutsideTheAsyncRangeFireNothingButStillFreeMapAndBuffer) {
    for (int32_t number : {65, 80, 59}) {
        SCOPED_TRACE(number);
        const int32_t buffer = Buffer_Create(8, BUFFER_FIXED, 1);
        const int32_t map = MapWith("k", "v");
        AsyncEvent_PostWithBuffer(map, buffer, number);
        Http_DispatchCompleted();
        EXPECT_TRUE(async_test::Fired().empty());
        EXPECT_FALSE(async_test::Live(map));
        EXPECT_EQ(Buffer_Get(buffer), nullptr);
    }
}

TEST_F(AsyncEventTest, PostWithBufferFreesTheBufferAfterTheEventSoItsIndexIsReused) {
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    bool bufferAliveDuringEvent = false;
    static bool* seen;
    static int32_t watched;
    seen = &bufferAliveDuringEvent;
    watched = buffer;
    AsyncEvent_SetPerformAll([](int32_t) { *seen = Buffer_Get(watched) != nullptr; });
    AsyncEvent_PostWithBuffer(async_test::Create(), buffer, ASYNC_EVENT_NETWORKING);
    Http_DispatchCompleted();
    EXPECT_TRUE(bufferAliveDuringEvent);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(Buffer_Create(4, BUFFER_GROW, 1), buffer);
}

// A receiving record: progress is reported on every visit of the walk.
int32_t CompleteNothing(HTTP_REQ_CONTEXT*, void*, int32_t*) {
    return -1;
}

TEST_F(AsyncEventTest, AReceivingRecordReportsProgressOncePerRestartOfTheWalk) {
    auto* download =
        new HTTP_REQ_CONTEXT("http://example.invalid/f", 16, CompleteNothing, nullptr, nullptr, false);
    download->contentLength = 100;
    download->received = 40;
    download->state = REQUEST_RECEIVING;
    AsyncEvent_Post(async_test::Create(), ASYNC_EVENT_DIALOG);
    AsyncEvent_Post(async_test::Create(), ASYNC_EVENT_DIALOG);

    Http_DispatchCompleted();

    int progress = 0;
    int dialogs = 0;
    for (const auto& event : async_test::Fired()) {
        if (event.eventNumber == ASYNC_EVENT_HTTP) {
            ++progress;
            EXPECT_EQ(event.map.at("url"), "http://example.invalid/f");
            EXPECT_EQ(event.map.at("sizeDownloaded"), "40");
            EXPECT_EQ(event.map.at("contentLength"), "100");
        } else {
            ++dialogs;
        }
    }
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(HttpRequest_Count(), 1);  // the download stays until it completes
    // Its data starts filled with 0xFF, and only its header map is still alive.
    EXPECT_EQ(download->data[15], 0xFF);
    EXPECT_EQ(async_test::LiveCount(), 1);
    HttpRequest_Remove(download);
    EXPECT_EQ(HttpRequest_Count(), 0);
    EXPECT_EQ(async_test::LiveCount(), 0);
}

TEST_F(AsyncEventTest, AnInactiveRecordIsNeverDispatchedAndStaysInTheList) {
    HTTP_REQ_CONTEXT* record = AsyncEvent_Post(async_test::Create(), ASYNC_EVENT_SYSTEM);
    record->active = false;
    Http_DispatchCompleted();
    Http_DispatchCompleted();
    EXPECT_TRUE(async_test::Fired().empty());
    EXPECT_EQ(HttpRequest_Count(), 1);
    record->active = true;
    Http_DispatchCompleted();
    EXPECT_EQ(async_test::Fired().size(), 1u);
}

TEST_F(AsyncEventTest, IdsComeFromOneCounterAndTheNextIdCanBeRead) {
    const int32_t next = HttpRequest_PeekNextId();
    HTTP_REQ_CONTEXT* a = AsyncEvent_Post(kNoSuchMap, 60);
    HTTP_REQ_CONTEXT* b = AsyncEvent_Post(kNoSuchMap, 60);
    EXPECT_EQ(a->id, next);
    EXPECT_EQ(b->id, next + 1);
    EXPECT_EQ(HttpRequest_PeekNextId(), next + 2);
}

TEST_F(AsyncEventTest, MapMinusOneFiresWithMinusOneThenRaisesAfterFreeingTheBuffer) {
    const int32_t buffer = Buffer_Create(4, BUFFER_FIXED, 1);
    AsyncEvent_PostWithBuffer(-1, buffer, ASYNC_EVENT_NETWORKING);
    AsyncEvent_Post(MapWith("k", "later"), ASYNC_EVENT_SOCIAL);
    try {
        Http_DispatchCompleted();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "Data structure with index does not exist.");
    }
    ASSERT_EQ(async_test::Fired().size(), 1u);
    EXPECT_EQ(async_test::Fired()[0].asyncLoad, -1);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);  // freed before the error was raised
    EXPECT_EQ(AsyncEvent_GetAsyncLoad(), -1);
    // The failing record is gone; the next pass delivers the rest.
    Http_DispatchCompleted();
    ASSERT_EQ(async_test::Fired().size(), 2u);
    EXPECT_EQ(async_test::Fired()[1].map.at("k"), "later");
}

TEST_F(AsyncEventTest, EventsPostedFromAnotherThreadAreDeliveredOnTheNextDispatch) {
    // Records made on other threads take the list lock; the main thread dispatches them.
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([] {
            for (int i = 0; i < 50; ++i) AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_AUDIO_PLAYBACK);
        });
    for (auto& producer : producers) producer.join();
    Http_DispatchCompleted();
    EXPECT_EQ(async_test::Fired().size(), 200u);
    EXPECT_EQ(HttpRequest_Count(), 0);
}

}  // namespace

}  // namespace async_event_test
