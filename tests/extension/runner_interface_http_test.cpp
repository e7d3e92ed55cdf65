// The runner interface's HTTP entries against a local test server: a library's request runs
// on the HTTP layer, its response handler gets the request and its own user data during the
// dispatch and chooses the event, and its clean-up handler runs exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../networking/http_test_server.h"
#include "extension/runner_interface.h"
#include "extension/runner_interface_http.h"
#include "networking/async_event.h"
#include "networking/http_request.h"

namespace runner_interface_http_test {

namespace {

// Results shared between the handlers and the tests. The handlers are plain functions with no
// object of their own, so what they see lands in the one global, which SetUp replaces with a fresh
// value before each case.
struct LibraryState {
    int responses = 0;
    int cleanups = 0;
    void* userSeen = nullptr;
    std::string body;
    int32_t eventsFired = 0;
};
LibraryState g_library;

// Reports ASYNC_EVENT_SOCIAL as the event to fire, the kind CountEvent looks for, so a counted
// event proves that this return value was used. The user pointer is stored only for comparison.
int32_t LibraryResponse(void* request, void* userData, int32_t* map) {
    ++g_library.responses;
    g_library.userSeen = userData;
    const auto* record = static_cast<HTTP_REQ_CONTEXT*>(request);
    // A failed request comes through here too, so the body is copied only when bytes arrived. The
    // copy goes by the received count and does not look for a terminator.
    if (record->data != nullptr && record->received.load() > 0)
        g_library.body.assign(reinterpret_cast<const char*>(record->data),
                              static_cast<size_t>(record->received.load()));
    *map = -1;
    return ASYNC_EVENT_SOCIAL;
}

void LibraryCleanup(void*) {
    ++g_library.cleanups;
}

void CountEvent(int32_t number) {
    if (number == ASYNC_EVENT_SOCIAL) ++g_library.eventsFired;
}

// The echo route returns the request's body, which lets a test read what the server was sent from
// g_library.body.
std::string Routes(const httptest::Request& request) {
    if (request.path == "/hello") return httptest::Response(200, "hello world");
    if (request.path == "/echo") return httptest::Response(200, request.body);
    return httptest::Response(404, "nope");
}

class RunnerInterfaceHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_library = {};
        RunnerInterface_Fill(&table_);
        AsyncEvent_SetPerformAll(CountEvent);
    }
    // The HTTP layer is shut down first, while the request records and the event callback are
    // still in place.
    void TearDown() override {
        Http_Shutdown();
        HttpRequest_ForgetAll();
        AsyncEvent_SetPerformAll(nullptr);
    }
    // Dispatches until the library's clean-up ran count times (false after 15 seconds).
    static bool DispatchUntilCleanedUp(int count) {
        // The request finishes in its own time, so the loop dispatches every 5 ms. The count is a
        // total since SetUp: a case that sends a second request waits for 2.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_DispatchCompleted();
            if (g_library.cleanups >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    QBRunnerInterface table_{};
};

TEST_F(RunnerInterfaceHttpTest, ALibraryGetReachesItsHandlersWithItsUserData) {
    httptest::Server server(Routes);
    int marker = 0;
    table_.httpGet(server.Url("/hello").c_str(), 0, LibraryResponse, LibraryCleanup, &marker);
    ASSERT_TRUE(DispatchUntilCleanedUp(1));
    EXPECT_EQ(g_library.responses, 1);
    EXPECT_EQ(g_library.userSeen, &marker);
    // Compares the first 11 characters, the length of the expected text, and leaves whatever
    // follows unchecked.
    EXPECT_EQ(g_library.body.substr(0, 11), "hello world");
    EXPECT_EQ(g_library.eventsFired, 1);
    EXPECT_EQ(RunnerInterface_HttpPendingCount(), 0);
}

TEST_F(RunnerInterfaceHttpTest, PostsAndGeneralRequestsSendTheirBodies) {
    httptest::Server server(Routes);
    table_.httpPostString(server.Url("/echo").c_str(), "posted text", LibraryResponse, LibraryCleanup,
                          nullptr);
    ASSERT_TRUE(DispatchUntilCleanedUp(1));
    EXPECT_EQ(g_library.body.substr(0, 11), "posted text");

    // The length cuts the body; -1 sends it to its terminator.
    table_.httpRequest(server.Url("/echo").c_str(), "PUT", "", "abcdef", LibraryResponse, LibraryCleanup,
                       nullptr, 3);
    ASSERT_TRUE(DispatchUntilCleanedUp(2));
    EXPECT_EQ(g_library.body.substr(0, 3), "abc");
    // The prefix check alone would also pass for the whole "abcdef"; this one shows that the
    // length 3 cut it.
    EXPECT_EQ(g_library.body.find("def"), std::string::npos);
    EXPECT_EQ(g_library.responses, 2);
    EXPECT_EQ(RunnerInterface_HttpPendingCount(), 0);
}

TEST_F(RunnerInterfaceHttpTest, AFailedRequestStillReachesBothHandlersOnce) {
    // Nothing listens on this port, so the request fails without a response.
    const std::string url = "http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/x";
    table_.httpGet(url.c_str(), 0, LibraryResponse, LibraryCleanup, nullptr);
    ASSERT_TRUE(DispatchUntilCleanedUp(1));
    // One more dispatch after the clean-up gives a repeated handler call the chance to show; both
    // counts must stay at 1.
    Http_DispatchCompleted();
    EXPECT_EQ(g_library.responses, 1);
    EXPECT_EQ(g_library.cleanups, 1);
    EXPECT_EQ(RunnerInterface_HttpPendingCount(), 0);
}

}  // namespace

}  // namespace runner_interface_http_test
