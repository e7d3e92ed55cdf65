// Sprites from web addresses end to end: a server on the loopback address answers, the HTTP
// worker downloads, a job worker decodes, and the step's dispatcher makes the frames and
// posts the Image Loaded event. The game's step must never wait for a decode: while the one
// job worker is held the dispatcher keeps returning with the sprite still empty, and the
// event and sprite arrive once the worker is let go, as they would have from a decode on the
// main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../gpu_fake_support.h"
#include "../image/image_fixtures.h"
#include "../networking/http_test_server.h"
#include "code/console.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "platform/job_worker.h"
#include "sprite/sprite.h"
#include "sprite/sprite_download.h"
#include "sprite/sprite_file.h"
#include "sprite/texture_table.h"

namespace sprite_download_test {

namespace {

using Entries = std::map<std::string, std::string>;

// The maps the completions make, as text, and the Image Loaded events' maps in firing order.
std::map<int32_t, Entries> g_maps;
std::vector<Entries> g_events;
int32_t g_nextMap = 0;

int32_t MapCreate() {
    g_maps[g_nextMap];
    return g_nextMap++;
}
bool MapDestroy(int32_t map) {
    return g_maps.erase(map) > 0;
}
void MapAddReal(int32_t map, const char* key, double value) {
    g_maps[map][key] = std::to_string(static_cast<int64_t>(value));
}
void MapAddString(int32_t map, const char* key, const char* value) {
    g_maps[map][key] = value;
}
void Capture(int32_t number) {
    if (number != SPRITE_IMAGE_LOADED_EVENT) return;
    const auto found = g_maps.find(AsyncEvent_GetAsyncLoad());
    g_events.push_back(found != g_maps.end() ? found->second : Entries{});
}

// A w x h strip whose column x has red = x (opaque).
std::vector<uint32_t> Strip(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(x);
    return px;
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Routes(const httptest::Request& request) {
    if (request.path == "/strip.png")
        return httptest::Response(200, Text(Fixture_PngRgba(16, 8, Strip(16, 8))));
    if (request.path == "/grey.jpg")
        return httptest::Response(200, Text(Fixture_Jpeg(8, 4, 1, std::vector<uint8_t>(32, 200))));
    if (request.path == "/holes.gif")
        return httptest::Response(
            200, Text(Fixture_Gif(4, 2, {{255, 0, 0}, {0, 0, 255}}, {0, 0, 1, 1, 0, 0, 1, 1}, 0)));
    if (request.path == "/broken.gif") return httptest::Response(200, "GIF89a");
    return httptest::Response(404, "<h>");
}

// Holds the pool's one worker inside a job until opened, so a decode queued behind it
// cannot start: whatever the step does meanwhile, it does without the decode.
class WorkerGate {
public:
    void Hold() {
        ASSERT_GE(g_JobWorkerPool.Submit(Run, 0, this), 0);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    static void Run(void* data) {
        auto* gate = static_cast<WorkerGate*>(data);
        std::unique_lock<std::mutex> lock(gate->mutex_);
        gate->entered_ = true;
        gate->changed_.notify_all();
        gate->changed_.wait(lock, [gate] { return gate->open_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

class SpriteDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprite_ResetTable();
        Sprite_SetTableLength(2);
        static AsyncMapService service{nullptr, MapCreate, MapDestroy, MapAddReal, MapAddString};
        g_maps.clear();
        g_events.clear();
        AsyncEvent_SetMapService(&service);
        AsyncEvent_SetPerformAll(Capture);
        g_JobWorkerPool.Init(1);
        g_JobWorkerPool.Start();
    }
    void TearDown() override {
        gate_.Open();
        marker_.Open();
        Http_Shutdown();
        HttpRequest_ForgetAll();
        g_JobWorkerPool.Shutdown();
        AsyncEvent_SetPerformAll(nullptr);
        AsyncEvent_SetMapService(nullptr);
        Sprite_FreeAll();
        Texture_FreeAll();
    }
    int32_t Add(const std::string& path, int32_t frames) {
        return Sprite_AddFromFile(server_.Url(path).c_str(), frames, false, false, false, false, 0, 0, false);
    }
    // Runs the step's dispatcher until done() holds; false after 15 seconds.
    template <class Done>
    static bool DispatchUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_DispatchCompleted();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    httptest::Server server_{Routes};
    // Outlive the pool's worker: TearDown joins it.
    WorkerGate gate_;
    WorkerGate marker_;
    FakeGpuScope gpu_;
};

TEST_F(SpriteDownloadTest, TheStepRunsOnWhileTheDecodeWaitsAndTheSpriteArrivesWithItsEvent) {
    gate_.Hold();
    const int32_t index = Add("/strip.png", 2);
    ASSERT_GE(index, 0);
    // The transfer ends: its HTTP worker is joined by a dispatch, the decode is queued.
    ASSERT_TRUE(DispatchUntil([] { return Http_RunningCount() == 0; }));
    for (int step = 0; step < 20; ++step) Http_DispatchCompleted();
    EXPECT_TRUE(g_events.empty()) << "the event came before its decode could run";
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    EXPECT_EQ(Sprite_Get(index)->width, 1);
    EXPECT_EQ(HttpRequest_Count(), 1);

    gate_.Open();
    ASSERT_TRUE(DispatchUntil([] { return !g_events.empty(); }));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0]["filename"], server_.Url("/strip.png"));
    EXPECT_EQ(g_events[0]["id"], std::to_string(index));
    EXPECT_EQ(g_events[0]["http_status"], "200");
    EXPECT_EQ(g_events[0]["status"], "0");
    const CSprite& s = *Sprite_Get(index);
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.textures.size(), 2u);
    EXPECT_EQ(s.index, index);
    EXPECT_EQ(Sprite_Find(Sprite_GetName(index)), index);
    EXPECT_EQ(HttpRequest_Count(), 0);
}

TEST_F(SpriteDownloadTest, EachAnswerEndsAsTheMainThreadDecodeEndedIt) {
    gate_.Open();
    const struct {
        const char* path;
        int32_t frames, width, height;
        const char* httpStatus;
        bool decodeFails;
    } cases[] = {
        {"/strip.png", 4, 4, 8, "200", false},
        {"/grey.jpg", 2, 4, 4, "200", false},
        {"/holes.gif", 1, 4, 2, "200", false},
        {"/broken.gif", 0, 1, 1, "200", true},  // answered, not decodable
        {"/missing.png", 0, 1, 1, "404", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        g_events.clear();
        Console_BeginCapture();
        const int32_t index = Add(c.path, c.frames > 0 ? c.frames : 2);
        const bool arrived = DispatchUntil([] { return !g_events.empty(); });
        const std::string log = Console_EndCapture();
        ASSERT_TRUE(arrived);
        EXPECT_EQ(g_events[0]["id"], std::to_string(index));
        EXPECT_EQ(g_events[0]["http_status"], c.httpStatus);
        EXPECT_EQ(g_events[0]["status"], "0");
        const CSprite& s = *Sprite_Get(index);
        EXPECT_EQ(s.frameCount, c.frames);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        const std::string failure = "Failed to decode data in Sprite_Add " + server_.Url(c.path) + "\n";
        EXPECT_EQ(log.find(failure) != std::string::npos, c.decodeFails) << log;
    }
    EXPECT_EQ(HttpRequest_Count(), 0);
}

TEST_F(SpriteDownloadTest, AGameThatEndsDuringADecodeLeavesTheJobNothingOfItsRequest) {
    // The request list is emptied at the end of the loop while the decode still waits for
    // its worker; the job then runs on what it shares with the request alone.
    gate_.Hold();
    const int32_t index = Add("/strip.png", 1);
    ASSERT_TRUE(DispatchUntil([] { return Http_RunningCount() == 0; }));
    Http_Shutdown();
    HttpRequest_ForgetAll();
    EXPECT_EQ(HttpRequest_Count(), 0);
    gate_.Open();
    // The one worker runs its jobs in order: once a job queued after the decode has run,
    // the decode has ended.
    marker_.Hold();
    marker_.Open();
    Http_DispatchCompleted();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
}

}  // namespace

}  // namespace sprite_download_test
