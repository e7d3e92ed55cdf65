// The HTTP built-ins end to end against a server on the loopback address that the test
// starts: requests run on worker threads, and their results arrive as HTTP events (62)
// while the test drives the step's dispatcher, as the frame loop does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/console.h"
#include "code/internal_call_support.h"
#include "code/value.h"
#include "function/function_http.h"
#include "io/save_area_fixture.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "networking/http_test_server.h"
#include "support/ds_async_service.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace http_request_test {

namespace {

using inttest::Args;
using Entries = std::map<std::string, std::string>;

// One HTTP result event: its map, and the response-header map it named.
struct Result {
    Entries map;
    Entries headers;
};

std::vector<Result>& Results() {
    static std::vector<Result> results;
    return results;
}

std::string TextOf(const RValue& v) {
    if (Value_Kind(&v) == VALUE_STRING) return v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", Value_AsReal(&v));
    return text;
}

Entries Contents(int32_t index) {
    Entries out;
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Find(index);
    if (map == nullptr) return out;
    map->ForEach([&](CDS_MapEntry* entry) { out[TextOf(entry->key)] = TextOf(entry->value); });
    return out;
}

// The event sink: keeps the final results (progress reports carry status 1).
void Capture(int32_t number) {
    if (number != ASYNC_EVENT_HTTP) return;
    Result result;
    result.map = Contents(AsyncEvent_GetAsyncLoad());
    if (result.map["status"] == "1") return;
    result.headers = Contents(std::atoi(result.map["response_headers"].c_str()));
    Results().push_back(result);
}

using Handler = void (*)(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*);

double Call(Handler handler, Args& args) {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    handler(&result, nullptr, nullptr, args.Count(), args.Data());
    const double value = Value_AsReal(&result);
    Value_Destroy(&result);
    return value;
}

std::string Pattern(size_t length) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

class HttpTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        DsTables_ResetForTest();
        DsMap_InstallAsyncService();
        AsyncEvent_SetPerformAll(Capture);
        Results().clear();
        savedLimit_ = Http_GetResponseLimit();
    }
    void TearDown() override {
        Http_Shutdown();
        HttpRequest_ForgetAll();
        Http_SetResponseLimit(savedLimit_);
        AsyncEvent_SetPerformAll(nullptr);
        AsyncEvent_SetMapService(nullptr);
        DsTables_ResetForTest();
        Buffer_FreeAll();
        SaveAreaFixture::TearDown();
    }

    // Runs the step's dispatcher until count results have arrived (false after 15 seconds).
    static bool DispatchUntil(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_DispatchCompleted();
            if (Results().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A map of the given text entries, for http_request's headers.
    static int32_t HeaderMap(const std::vector<std::pair<std::string, std::string>>& entries) {
        const int32_t map = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        for (const auto& [key, value] : entries) DsMap_AddStringChecked(map, key.c_str(), value.c_str());
        return map;
    }

    int64_t savedLimit_ = 0;
};

std::string Routes(const httptest::Request& request) {
    if (request.path == "/hello") return httptest::Response(200, "hello world", {"X-Test: yes"});
    if (request.path == "/echo") return httptest::Response(200, request.body);
    if (request.path == "/missing") return httptest::Response(404, "nope");
    if (request.path == "/empty404") return httptest::Response(404, "");
    if (request.path == "/dup") return httptest::Response(200, "d", {"X-Dup: first", "X-Dup: second"});
    if (request.path == "/large") return httptest::Response(200, Pattern(0x50000), {}, false);
    if (request.path == "/sized") return httptest::Response(200, Pattern(5000));
    return httptest::Response(500, "unknown route");
}

TEST_F(HttpTest, GetDeliversBodyStatusAndHeadersUnderTheIdItReturned) {
    httptest::Server server(Routes);
    Args args;
    args.Text(server.Url("/hello").c_str());
    const double id = Call(F_HttpGet, args);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(DispatchUntil(1));
    const Result& r = Results()[0];
    EXPECT_EQ(r.map.at("id"), std::to_string(static_cast<int>(id)));
    EXPECT_EQ(r.map.at("url"), server.Url("/hello"));
    EXPECT_EQ(r.map.at("result"), "hello world");
    EXPECT_EQ(r.map.at("http_status"), "200");
    EXPECT_EQ(r.map.at("status"), "0");
    EXPECT_EQ(r.headers.at("X-Test"), "yes");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].Header("User-Agent"), "Kilnworks HTTP");
    // The record, its result map and its header map are all gone after the event.
    EXPECT_EQ(HttpRequest_Count(), 0);
    EXPECT_EQ(DsMap_Find(std::atoi(r.map.at("response_headers").c_str())), nullptr);
}

TEST_F(HttpTest, AddressesNotStartingWithTheExactSchemesStartNothing) {
    for (const char* url :
         {"ftp://x", "HTTP://127.0.0.1/", "Https://127.0.0.1/", "", "http:/x", " http://x"}) {
        SCOPED_TRACE(url);
        Args get;
        get.Text(url);
        EXPECT_EQ(Call(F_HttpGet, get), -1);
        Args post;
        post.Text(url).Text("a=1");
        EXPECT_EQ(Call(F_HttpPostString, post), -1);
        Args request;
        request.Text(url).Text("GET").Real(-1).Text("");
        EXPECT_EQ(Call(F_HttpRequest, request), -1);
    }
    EXPECT_EQ(HttpRequest_Count(), 0);
    EXPECT_EQ(Http_RunningCount(), 0);
}

TEST_F(HttpTest, PostSendsTheTextAsAFormBodyIncludingOneLargerThanTheFirstBlock) {
    httptest::Server server(Routes);
    const std::string big = Pattern(0x30001);
    for (const std::string& body : {std::string("a=1&b=two"), big}) {
        Results().clear();
        Args args;
        args.Text(server.Url("/echo").c_str()).Text(body.c_str());
        ASSERT_GE(Call(F_HttpPostString, args), 0);
        ASSERT_TRUE(DispatchUntil(1));
        EXPECT_EQ(Results()[0].map.at("result").size(), body.size());
        EXPECT_TRUE(Results()[0].map.at("result") == body);
    }
    const std::vector<httptest::Request> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].body, "a=1&b=two");
    EXPECT_TRUE(seen[1].body == big);
}

TEST_F(HttpTest, ErrorStatusesAreDeliveredAndAnEmptyResponseIsAFailure) {
    httptest::Server server(Routes);
    struct Case {
        const char* path;
        const char* httpStatus;
        const char* result;
        const char* status;
    };
    for (const Case& c : {Case{"/missing", "404", "nope", "0"}, Case{"/empty404", "404", "", "-1"}}) {
        SCOPED_TRACE(c.path);
        Results().clear();
        Args args;
        args.Text(server.Url(c.path).c_str());
        ASSERT_GE(Call(F_HttpGet, args), 0);
        ASSERT_TRUE(DispatchUntil(1));
        EXPECT_EQ(Results()[0].map.at("http_status"), c.httpStatus);
        EXPECT_EQ(Results()[0].map.at("result"), c.result);
        EXPECT_EQ(Results()[0].map.at("status"), c.status);
    }
}

TEST_F(HttpTest, ARepeatedResponseHeaderKeepsItsFirstValue) {
    httptest::Server server(Routes);
    Args args;
    args.Text(server.Url("/dup").c_str());
    ASSERT_GE(Call(F_HttpGet, args), 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(Results()[0].headers.at("X-Dup"), "first");
}

// Reads the record's data block size at completion, to see the growth rule at work.
int32_t g_capacityAtEnd = 0;
int32_t CompleteNoting(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    g_capacityAtEnd = record->capacity;
    *map = CreateDsMap(2, "status", 0.0, nullptr, "response_headers", -1.0, nullptr);
    AsyncEvent_MapAddReal(*map, "length", record->received);
    return ASYNC_EVENT_HTTP;
}

TEST_F(HttpTest, ALargeBodyWithoutLengthGrowsTheBlockByHalvesAndArrivesWhole) {
    httptest::Server server(Routes);
    Args args;
    args.Text(server.Url("/large").c_str());
    ASSERT_GE(Call(F_HttpGet, args), 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_TRUE(Results()[0].map.at("result") == Pattern(0x50000));

    Results().clear();
    ASSERT_GE(Http_Get(server.Url("/large").c_str(), CompleteNoting, nullptr, nullptr), 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(Results()[0].map.at("length"), std::to_string(0x50000));
    // 0x20000, then 0x30000, 0x48000 and 0x6C000 as reads stop fitting.
    EXPECT_EQ(g_capacityAtEnd, 0x6C000);
}

TEST_F(HttpTest, AResponseOverTheLimitFailsWhetherOrNotItsLengthWasAnnounced) {
    httptest::Server server(Routes);
    Http_SetResponseLimit(1000);
    for (const char* path : {"/sized", "/large"}) {
        SCOPED_TRACE(path);
        Results().clear();
        Args args;
        args.Text(server.Url(path).c_str());
        ASSERT_GE(Call(F_HttpGet, args), 0);
        ASSERT_TRUE(DispatchUntil(1));
        EXPECT_EQ(Results()[0].map.at("status"), "-1");
        EXPECT_LE(Results()[0].map.at("result").size(), 1000u);
    }
}

TEST_F(HttpTest, AClosedPortCompletesWithAFailureAndLogsTheError) {
    const std::string url = "http://127.0.0.1:" + std::to_string(httptest::ClosedPort()) + "/";
    Args args;
    args.Text(url.c_str());
    Console_BeginCapture();
    ASSERT_GE(Call(F_HttpGet, args), 0);
    const bool arrived = DispatchUntil(1);
    const std::string log = Console_EndCapture();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(Results()[0].map.at("status"), "-1");
    EXPECT_EQ(Results()[0].map.at("http_status"), "200");  // no response ever arrived
    EXPECT_NE(log.find("HttpError:InternetConnect: "), std::string::npos) << log;
}

TEST_F(HttpTest, AddressesCarryNeitherLineBreaksNorPasswordsToTheServer) {
    httptest::Server server(Routes);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    Args broken;
    broken.Text((base + "/hello\r\nX-Evil: 1").c_str());
    ASSERT_GE(Call(F_HttpGet, broken), 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(Results()[0].map.at("status"), "-1");

    Args withPassword;
    withPassword.Text(("http://alice:secret@127.0.0.1:" + std::to_string(server.Port()) + "/hello").c_str());
    ASSERT_GE(Call(F_HttpGet, withPassword), 0);
    ASSERT_TRUE(DispatchUntil(2));
    EXPECT_EQ(Results()[1].map.at("result"), "hello world");
    for (const httptest::Request& seen : server.Requests()) {
        EXPECT_FALSE(seen.HasHeader("X-Evil"));
        // "secret" in Base64, whatever the credentials are paired with.
        for (const std::string& line : seen.headerLines)
            EXPECT_EQ(line.find("c2VjcmV0"), std::string::npos) << line;
        EXPECT_NE(seen.Header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
    }
}

TEST_F(HttpTest, RequestSendsMethodHeadersAndNoMoreBodyThanTheBufferHolds) {
    httptest::Server server(Routes);
    const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
    ASSERT_EQ(Buffer_WriteRawByIndex(buffer, "ABCD", 4), 0);
    const int32_t headers = HeaderMap({{"X-Game", "kiln"}, {"Content-Length", "10"}});
    Args args;
    args.Text(server.Url("/echo").c_str()).Text("PUT").Real(headers).Real(buffer);
    ASSERT_GE(Call(F_HttpRequest, args), 0);
    ASSERT_TRUE(DispatchUntil(1));
    const httptest::Request seen = server.Requests().at(0);
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.Header("X-Game"), "kiln");
    EXPECT_EQ(seen.Header("Content-Length"), "4");
    EXPECT_EQ(seen.body, "ABCD");
    EXPECT_EQ(Results()[0].map.at("result"), "ABCD");
}

TEST_F(HttpTest, RequestWithATextBodyAndACookieHeaderSendsOnlyTheGivenCookie) {
    httptest::Server server(Routes);
    const int32_t headers = HeaderMap({{"Cookie", "session=1"}});
    Args args;
    args.Text(server.Url("/echo").c_str()).Text("POST").Real(headers).Text("{\"k\":1}");
    ASSERT_GE(Call(F_HttpRequest, args), 0);
    ASSERT_TRUE(DispatchUntil(1));
    const httptest::Request seen = server.Requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Cookie"), "session=1");
    EXPECT_EQ(seen.body, "{\"k\":1}");
}

TEST_F(HttpTest, HeaderTextThatCouldStartANewLineRefusesTheWholeRequest) {
    httptest::Server server(Routes);
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"X-A", "1\r\nX-Evil: 2"}},
        {{"X-A\nX-Evil", "2"}},
        {{"X-Ok", "1"}, {"X-B", "line\rbreak"}},
    };
    for (const auto& entries : cases) {
        Args args;
        args.Text(server.Url("/echo").c_str()).Text("GET").Real(HeaderMap(entries)).Real(-1);
        EXPECT_EQ(Call(F_HttpRequest, args), -1);
    }
    for (const char* method : {"GET /x HTTP/1.1\r\nX: y", "GET X", ""}) {
        Args args;
        args.Text(server.Url("/echo").c_str()).Text(method).Real(-1).Real(-1);
        EXPECT_EQ(Call(F_HttpRequest, args), -1) << method;
    }
    EXPECT_EQ(HttpRequest_Count(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpTest, AnEmptyBufferBodyReceivesTheResponseAtItsPosition) {
    httptest::Server server(Routes);
    const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
    Args args;
    args.Text(server.Url("/hello").c_str()).Text("GET").Real(-1).Real(buffer);
    ASSERT_GE(Call(F_HttpRequest, args), 0);
    EXPECT_EQ(Buffer_Get(buffer)->users, 1);  // buffer_delete refuses it meanwhile
    ASSERT_TRUE(DispatchUntil(1));
    const Result& r = Results()[0];
    EXPECT_EQ(r.map.at("result"), "11");
    EXPECT_EQ(r.map.at("sizeDownloaded"), "11");
    EXPECT_EQ(r.map.at("contentLength"), "11");
    EXPECT_EQ(r.map.at("status"), "0");
    IBuffer* target = Buffer_Get(buffer);
    EXPECT_EQ(target->users, 0);
    EXPECT_EQ(target->position, 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target->data), 11), "hello world");
}

TEST_F(HttpTest, ABufferFreedWhileItsRequestRunsIsNeverWritten) {
    httptest::Gate gate;
    httptest::Server server([&](const httptest::Request&) {
        gate.Wait();
        return httptest::Response(200, "late bytes");
    });
    const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
    Args args;
    args.Text(server.Url("/").c_str()).Text("GET").Real(-1).Real(buffer);
    ASSERT_GE(Call(F_HttpRequest, args), 0);
    ASSERT_TRUE(gate.AwaitWaiting(1));
    Buffer_Free(buffer);
    ASSERT_EQ(Buffer_Create(0, BUFFER_GROW, 1), buffer);  // the slot holds another buffer now
    gate.Open();
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(Results()[0].map.at("result"), "-1");
    EXPECT_EQ(Results()[0].map.at("status"), "-1");
    EXPECT_EQ(Buffer_Get(buffer)->used, 0);
    EXPECT_EQ(Buffer_Get(buffer)->users, 0);
}

TEST_F(HttpTest, TheNinthRequestWaitsAndStartsWhenAWorkerFrees) {
    httptest::Gate gate;
    httptest::Server server([&](const httptest::Request& request) {
        if (request.path != "/quick") gate.Wait();
        return httptest::Response(200, request.path);
    });
    for (int i = 0; i < HTTP_MAX_WORKERS; ++i) {
        Args args;
        args.Text(server.Url("/held" + std::to_string(i)).c_str());
        ASSERT_GE(Call(F_HttpGet, args), 0);
    }
    Args ninth;
    ninth.Text(server.Url("/quick").c_str());
    ASSERT_GE(Call(F_HttpGet, ninth), 0);
    EXPECT_EQ(Http_RunningCount(), HTTP_MAX_WORKERS);
    EXPECT_EQ(Http_WaitingCount(), 1);
    ASSERT_TRUE(gate.AwaitWaiting(HTTP_MAX_WORKERS));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Http_DispatchCompleted();
    EXPECT_EQ(server.Requests().size(), static_cast<size_t>(HTTP_MAX_WORKERS));  // the ninth never left
    gate.Open();
    ASSERT_TRUE(DispatchUntil(HTTP_MAX_WORKERS + 1));
    EXPECT_EQ(Http_WaitingCount(), 0);
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(server.Requests().size(), static_cast<size_t>(HTTP_MAX_WORKERS + 1));
}

TEST_F(HttpTest, GetFileWritesTheResponseIntoTheSaveArea) {
    httptest::Server server(Routes);
    Args args;
    args.Text(server.Url("/hello").c_str()).Text("downloads/greeting.txt");
    ASSERT_GE(Call(F_HttpGetFile, args), 0);
    ASSERT_TRUE(DispatchUntil(1));
    const std::filesystem::path expected = save_ / "downloads" / "greeting.txt";
    EXPECT_EQ(Results()[0].map.at("status"), "0");
    EXPECT_EQ(std::filesystem::path(Results()[0].map.at("result")), expected);
    EXPECT_EQ(savetest::ReadFile(expected).value_or("<missing>"), "hello world");

    // A name that leaves the save area is refused: the download fails and nothing is written.
    Results().clear();
    Args outside;
    outside.Text(server.Url("/hello").c_str()).Text("../outside/escaped.txt");
    ASSERT_GE(Call(F_HttpGetFile, outside), 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ(Results()[0].map.at("status"), "-1");
    EXPECT_FALSE(std::filesystem::exists(outside_ / "escaped.txt"));
}

TEST_F(HttpTest, ShutdownStopsRunningAndWaitingRequestsAndReleasesTheirBuffers) {
    httptest::Gate gate;
    httptest::Server server([&](const httptest::Request&) {
        gate.Wait();
        return httptest::Response(200, "never read");
    });
    const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
    for (int i = 0; i < HTTP_MAX_WORKERS + 2; ++i) {
        Args args;
        args.Text(server.Url("/").c_str()).Text("GET").Real(-1).Real(buffer);
        ASSERT_GE(Call(F_HttpRequest, args), 0);
    }
    ASSERT_TRUE(gate.AwaitWaiting(HTTP_MAX_WORKERS));
    EXPECT_EQ(Buffer_Get(buffer)->users, HTTP_MAX_WORKERS + 2);
    Http_Shutdown();
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(Http_WaitingCount(), 0);
    EXPECT_EQ(HttpRequest_Count(), 0);
    EXPECT_EQ(Buffer_Get(buffer)->users, 0);
    gate.Open();
    Http_DispatchCompleted();
    EXPECT_TRUE(Results().empty());
}

}  // namespace

}  // namespace http_request_test
