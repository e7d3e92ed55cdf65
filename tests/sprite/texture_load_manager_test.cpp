// The texture load manager against real page files in a game folder and a save area, the
// job workers and the recording fake device: asynchronous loads triggered by drawing,
// synchronous group loads, missing and unreadable pages, unloading, cancelling a request
// whose file read or decode is in flight, draining at shutdown, and the request ids.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "image/image_fixtures.h"
#include "io/save_area_fixture.h"
#include "platform/job_worker.h"
#include "sprite/sprite.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"
#include "texture_group_image.h"

namespace texture_load_manager_test {

namespace {

using savetest::WriteFile;
using Clock = std::chrono::steady_clock;

// A picture of a single colour; the tests look at the size of the loaded page, not at its pixels.
std::string Png(int width, int height) {
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF0000FFu);
    const std::vector<uint8_t> bytes = Fixture_PngRgba(width, height, pixels);
    return std::string(bytes.begin(), bytes.end());
}

// The layout is a four-byte tag, three 32-bit words (width, height, zero) and four bytes per
// pixel, so a 2 x 6 page takes 4 + 12 + 48 = 64 bytes.
std::string RawPage(uint32_t width, uint32_t height) {
    std::string page = "RAW ";
    for (uint32_t word : {width, height, 0u}) page.append(reinterpret_cast<const char*>(&word), 4);
    page.append(size_t(width) * height * 4, '\x7f');
    return page;
}

// Holds the only job worker busy until released, so a queued read or decode stays in flight.
class WorkerGate {
public:
    // Returns only once the worker is inside Wait, so a job submitted afterwards is certain to
    // queue behind it. This holds for a pool of one worker; a second one would run the job
    // straight away. The flags are reset before the submit, as Wait would otherwise find the gate
    // open and leave at once.
    void Close() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = false;
            entered_ = false;
        }
        g_JobWorkerPool.Submit(&WorkerGate::Wait, 0, this);
        std::unique_lock<std::mutex> hold(lock_);
        // The condition also covers a worker that got in before this wait began, whose
        // notification would otherwise be missed.
        changed_.wait(hold, [this] { return entered_; });
    }
    // Harmless when the gate was never closed, which TearDown relies on.
    void Open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    // Runs on the worker. One condition variable serves both directions: it tells Close that the
    // worker has arrived, then holds the worker until Open.
    static void Wait(void* data) {
        auto* gate = static_cast<WorkerGate*>(data);
        std::unique_lock<std::mutex> hold(gate->lock_);
        gate->entered_ = true;
        gate->changed_.notify_all();
        gate->changed_.wait(hold, [gate] { return gate->open_; });
    }
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
    bool entered_ = false;
};

class TextureLoadManagerTest : public savetest::SaveAreaFixture {
protected:
    // The manager is a single shared object, so the settings a test changes, such as asynchronous
    // or defaultSprite, are put back here for the next one.
    void SetUp() override {
        SaveAreaFixture::SetUp();
        // Exactly one worker, or the gate could not hold back the jobs behind it.
        g_JobWorkerPool.Init(1);
        g_JobWorkerPool.Start();
        TextureLoadManager& m = manager();
        m.InitMutex();
        m.automatic = true;
        m.asynchronous = true;
        m.defaultSprite = -1;
    }
    // The order matters. The gate opens first, since a test that stopped early may have left it
    // closed and the manager's shutdown waits for jobs in flight. The manager goes before the pool
    // because those jobs need a live worker to finish. Shutdown must also bear a second call, as
    // one test has already made the first.
    void TearDown() override {
        gate_.Open();
        manager().Shutdown();
        g_JobWorkerPool.Shutdown();
        Texture_SetLoadHooks(nullptr);
        Sprite_FreeAll();
        TextureGroups_Clear();
        Texture_FreeAll();
        SaveAreaFixture::TearDown();
    }
    static TextureLoadManager& manager() { return TextureLoadManager::Get(); }

    // The groups, then one page texture per page number (page files, no bytes in the data
    // file), mapped and assigned as the data-file reader does.
    std::vector<int32_t> Load(TgroupImage& image, int pages) {
        std::string error;
        EXPECT_TRUE(image.Load(&error)) << error;
        std::vector<int32_t> ids;
        for (int i = 0; i < pages; ++i) {
            ids.push_back(Texture_CreateFromPage(nullptr, 0, false));
            // A page outside any group is read from a file named after this number, so page 1
            // comes from texture_1.qbtex.
            Texture_GetRecord(ids.back())->pageNumber = i;
        }
        TextureGroups_MapTextureIds(ids);
        TextureGroups_AssignTextures();
        return ids;
    }
    // Runs frames until the predicate holds (false after 10 seconds).
    template <typename Pred>
    bool FramesUntil(Pred pred, int* frames = nullptr) {
        // The predicate is tested before each frame, so nothing advances once it holds, and a
        // predicate true at the start runs no frame. On a timeout the frame count is left unset.
        const auto end = Clock::now() + std::chrono::seconds(10);
        int count = 0;
        while (!pred()) {
            if (Clock::now() > end) return false;
            manager().Update();
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (frames != nullptr) *frames = count;
        return true;
    }
    // A device texture alone proves nothing, since a page still waiting for its load can show the
    // default sprite's; the borrowed flag tells them apart.
    static bool OwnsDevice(int32_t id) {
        const TextureEntry* e = Texture_GetRecord(id);
        return e != nullptr && e->deviceTexture != nullptr && !e->borrowed;
    }

    FakeGpuScope gpu_;
    WorkerGate gate_;
};

TEST_F(TextureLoadManagerTest, AnUnloadedGroupDrawsTheDefaultSpriteFirstAndItsPageInALaterFrame) {
    WriteFile(game_ / "pages" / "Level_0.png", Png(8, 4));
    WriteFile(game_ / "pages" / "Level_1.png", Png(2, 2));
    TgroupImage image;
    image.Group({"Level", "pages", ".png", 1, {0, 1}, {}, {}, {}});
    const std::vector<int32_t> ids = Load(image, 2);

    // The default sprite: one frame on a texture that is already on the device.
    const std::vector<uint8_t> white(4, 0xFF);
    const int32_t lender = Texture_CreateFromPixels(1, 1, white.data(), white.size());
    // The sprite keeps a pointer to this local record instead of a copy, so the record has to stay
    // alive while the sprite can be drawn.
    TexturePageEntry frame{};
    frame.texturePage = static_cast<int16_t>(lender);
    ASSERT_TRUE(Sprite_SetTableLength(1));
    auto* sprite = new CSprite();
    sprite->pageEntries.push_back(reinterpret_cast<const uint8_t*>(&frame));
    sprite->frameCount = 1;
    Sprite_Put(0, sprite, "spr_loading");
    manager().defaultSprite = 0;

    // Status values as these tests meet them: -1 no such group, 0 unloaded, 1 loading, 2 loaded
    // without device objects, 3 loaded with them.
    EXPECT_EQ(TextureGroup_GetStatus(0), 0);
    const TextureEntry* first = Texture_Get(ids[0], false, false, false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->borrowed);
    EXPECT_EQ(first->deviceTexture, Texture_GetRecord(lender)->deviceTexture) << "the default sprite's page";
    // No Update runs between these calls, so they count as draws of one frame. The repeat for the
    // first page adds nothing, and the second page adds a texture request but no further group
    // request.
    Texture_Get(ids[0], false, false, false, true);
    Texture_Get(ids[1], false, false, false, true);
    EXPECT_EQ(manager().PendingGroupRequests(), 1u) << "draws in one frame ask once";
    EXPECT_EQ(manager().PendingTextureRequests(), 2u) << "one per texture";
    EXPECT_EQ(TextureGroup_GetStatus(0), 1) << "loading";

    int frames = 0;
    ASSERT_TRUE(FramesUntil([] { return TextureGroup_GetStatus(0) == 3; }, &frames));
    // Only a lower bound can be checked, as the number of frames spent waiting depends on how fast
    // the worker is.
    EXPECT_GE(frames, 3) << "read, decode and texture each take a frame";
    EXPECT_TRUE(OwnsDevice(ids[0]) && OwnsDevice(ids[1]));
    const TextureEntry* loaded = Texture_Get(ids[0], false, false, false, true);
    EXPECT_FALSE(loaded->borrowed);
    EXPECT_EQ(loaded->width, 8);
    EXPECT_EQ(loaded->height, 4);
    EXPECT_FLOAT_EQ(loaded->texelWidth, 1.0f / 8);
    EXPECT_NE(loaded->deviceTexture->handle, 0u) << "decoded on a worker, device objects made at once";
    // The group can report status 3 while its request is still listed, so the removal is awaited
    // separately.
    ASSERT_TRUE(FramesUntil([] { return manager().PendingGroupRequests() == 0; }));
    EXPECT_EQ(manager().PendingTextureRequests(), 0u);
}

TEST_F(TextureLoadManagerTest, TexturesOutsideGroupsLoadFromNumberedFilesAndTheSaveAreaComesFirst) {
    // Each file has its own dimensions, so the size of the loaded page reveals which one was read:
    // 4 x 4 from the game folder, 2 x 6 from the save area.
    WriteFile(game_ / "texture_1.qbtex", RawPage(4, 4));
    WriteFile(save_ / "texture_1.qbtex", RawPage(2, 6));
    WriteFile(game_ / "texture_0.qbtex", RawPage(3, 3));
    TgroupImage none;
    std::vector<int32_t> ids = Load(none, 2);

    Texture_Get(ids[1], false, false, false, true);
    Texture_Get(ids[1], false, false, false, true);
    EXPECT_EQ(manager().PendingTextureRequests(), 1u) << "two draws in a frame make one request";
    ASSERT_TRUE(FramesUntil([&] { return OwnsDevice(ids[1]); }));
    EXPECT_EQ(Texture_GetRecord(ids[1])->width, 2) << "the save area's page";
    EXPECT_EQ(Texture_GetRecord(ids[1])->height, 6);
    // The finished request has to leave the list before the synchronous part, whose last check
    // expects no requests at all.
    ASSERT_TRUE(FramesUntil([] { return manager().PendingTextureRequests() == 0; }));

    manager().asynchronous = false;
    const TextureEntry* sync = Texture_Get(ids[0], false, false, false, true);
    ASSERT_NE(sync, nullptr);
    EXPECT_FALSE(sync->borrowed) << "a synchronous manager loads the page within the draw";
    EXPECT_EQ(sync->width, 3);
    EXPECT_EQ(manager().PendingTextureRequests(), 0u);
}

TEST_F(TextureLoadManagerTest, SynchronousGroupLoadsReportWhatTheyDid) {
    WriteFile(game_ / "Menu_0.png", Png(4, 4));
    WriteFile(game_ / "Menu_1.bin", "not a page at all");
    TgroupImage image;
    image.Group({"Menu", "", ".png", 1, {0}, {}, {}, {}});
    image.Group({"Broken", "", ".bin", 1, {1}, {}, {}, {}});
    image.Group({"Missing", "", ".png", 1, {2}, {}, {}, {}});
    image.Group({"Inside", "", ".png", 0, {}, {}, {}, {}});
    const std::vector<int32_t> ids = Load(image, 3);
    // The broken group's only page is number 1 in its group: name its file so.
    WriteFile(game_ / "Broken_0.bin", "not a page at all");

    // The second argument asks for device objects and the third for an asynchronous load. Without
    // the former the page is decoded but its handle stays 0, which is status 2; the next call adds
    // the device objects and reaches 3.
    EXPECT_TRUE(manager().LoadGroup(0, false, false)) << "a plain load asks for no device objects";
    EXPECT_EQ(TextureGroup_GetStatus(0), 2) << "loaded, not fetched";
    EXPECT_EQ(Texture_GetRecord(ids[0])->deviceTexture->handle, 0u);
    EXPECT_TRUE(manager().LoadGroup(0, true, false));
    EXPECT_EQ(TextureGroup_GetStatus(0), 3);
    // False is not the same as failure. It also comes back when there was nothing to do or when an
    // asynchronous load is still running, so the status and the error flag have to tell these
    // apart.
    EXPECT_FALSE(manager().LoadGroup(0, true, false)) << "nothing left to do";
    EXPECT_EQ(manager().PendingGroupRequests(), 0u);

    // Group 1 has an unreadable page and group 2 no file; both end the same way. Each lists the
    // page with its own number, which is why the group number can index ids.
    for (int32_t group : {1, 2}) {
        EXPECT_FALSE(manager().LoadGroup(group, true, false)) << group;
        EXPECT_EQ(TextureGroup_GetStatus(group), 0) << group;
        EXPECT_TRUE(TextureGroup_Get(group)->error) << group;
        EXPECT_EQ(Texture_GetRecord(ids[size_t(group)])->loadError, -1) << group;
        EXPECT_EQ(Texture_GetRecord(ids[size_t(group)])->deviceTexture, nullptr) << group;
    }
    EXPECT_FALSE(manager().LoadGroup(9, true, false));
    EXPECT_EQ(TextureGroup_GetStatus(9), -1);
    EXPECT_EQ(TextureGroup_GetStatus(3), 2) << "a group inside the data file is loaded";

    // Asynchronously a load starts and reports false while it goes on.
    manager().UnloadGroup(0);
    // The group was unloaded just above, so this starts afresh. The second call finds the pending
    // request and adds none, which keeps the count at 1.
    EXPECT_FALSE(manager().LoadGroup(0, true, true));
    EXPECT_EQ(TextureGroup_GetStatus(0), 1);
    EXPECT_FALSE(manager().LoadGroup(0, true, true)) << "already pending";
    EXPECT_EQ(manager().PendingGroupRequests(), 1u);
    ASSERT_TRUE(FramesUntil([] { return TextureGroup_GetStatus(0) == 3; }));
}

TEST_F(TextureLoadManagerTest, UnloadingFreesTheTexturesButNotAGroupInsideTheDataFile) {
    WriteFile(game_ / "Menu_0.png", Png(4, 4));
    TgroupImage image;
    image.Group({"Menu", "", ".png", 1, {0}, {}, {}, {}});
    image.Group({"Inside", "", ".png", 0, {}, {}, {}, {}});
    const std::vector<int32_t> ids = Load(image, 1);
    ASSERT_TRUE(manager().LoadGroup(0, true, false));

    // A group with load type 0 has no page files to load again from, so unloading it is refused,
    // just as for a number that names no group.
    EXPECT_FALSE(manager().UnloadGroup(1)) << "in WAD";
    EXPECT_FALSE(manager().UnloadGroup(7));
    EXPECT_TRUE(manager().UnloadGroup(0));
    EXPECT_EQ(TextureGroup_GetStatus(0), 0);
    // The id stays valid after unloading because only the device texture goes; the reload below
    // fills the same record.
    ASSERT_NE(Texture_GetRecord(ids[0]), nullptr) << "a page keeps its slot";
    EXPECT_EQ(Texture_GetRecord(ids[0])->deviceTexture, nullptr);
    EXPECT_TRUE(manager().LoadGroup(0, true, false)) << "and loads again";
}

TEST_F(TextureLoadManagerTest, CancellingWithAReadInFlightReleasesTheBytesAtTheNextStep) {
    WriteFile(game_ / "Menu_0.png", Png(4, 4));
    TgroupImage image;
    image.Group({"Menu", "", ".png", 1, {0}, {}, {}, {}});
    const std::vector<int32_t> ids = Load(image, 1);

    // Closed before the request is made, so the file read is queued but cannot begin.
    gate_.Close();
    manager().RequestTexture(ids[0], false);
    ASSERT_EQ(manager().PendingTextureRequests(), 1u);
    manager().CancelTexture(ids[0], true);
    // This frame sees a cancelled request whose read has not finished. Dropping it now would take
    // the buffer away from the worker, so it must stay listed.
    manager().Update();
    EXPECT_EQ(manager().PendingTextureRequests(), 1u) << "the read is still in flight: the request waits";
    gate_.Open();
    ASSERT_TRUE(FramesUntil([] { return manager().PendingTextureRequests() == 0; }));
    EXPECT_EQ(Texture_GetRecord(ids[0])->deviceTexture, nullptr) << "finished as cancelled";
    // A cancelled load is not recorded as failed, unlike a missing or unreadable page, which
    // leaves -1.
    EXPECT_EQ(Texture_GetRecord(ids[0])->loadError, 0);
}

TEST_F(TextureLoadManagerTest, ShutdownWaitsForADecodeInFlightBeforeReleasingItsBytes) {
    WriteFile(game_ / "Menu_0.png", Png(64, 64));
    TgroupImage image;
    image.Group({"Menu", "", ".png", 1, {0}, {}, {}, {}});
    const std::vector<int32_t> ids = Load(image, 1);

    // Fixing the next id at 100 gives the test a known number by which to look the request up
    // below.
    manager().SetNextRequestIds(100, 100);
    manager().RequestTexture(ids[0], false);
    // Stop as soon as the read is in (frames run only while it is not): the next step
    // queues the decode.
    ASSERT_TRUE(FramesUntil([] {
        const TextureRequest* r = manager().FindTextureRequest(100);
        return r != nullptr && r->state.load() == TRS_READ;
    }));
    // Closed only now because the read needs the same worker; closing it earlier would have held
    // up the read and not the decode.
    gate_.Close();
    manager().Update();  // queues the decode behind the closed gate
    manager().CancelTexture(ids[0], false);

    std::atomic<bool> finished{false};
    // Shutdown blocks until the decode is done, and the decode waits for the gate that this thread
    // opens, so calling it here directly would hang.
    std::thread shutdown([&] {
        manager().Shutdown();
        finished = true;
    });
    // The pause gives a Shutdown that does not wait the time to return and be caught. One that
    // does wait cannot fail the check, however slow the machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(finished.load()) << "the decode still reads the request's bytes";
    gate_.Open();
    shutdown.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(manager().PendingTextureRequests(), 0u);
    EXPECT_EQ(Texture_GetRecord(ids[0])->deviceTexture, nullptr);
}

TEST_F(TextureLoadManagerTest, RequestIdsContinueFromTheLargestValueBackToZero) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    // The two counters are separate. The texture counter starts at the largest value and must give
    // 0 next, since a plain increment would overflow a signed integer. The group counter starts
    // one lower, so it reaches the largest value on its second call and 0 on its third.
    manager().SetNextRequestIds(kMost, kMost - 1);
    EXPECT_EQ(manager().NextTextureRequestId(), kMost);
    EXPECT_EQ(manager().NextTextureRequestId(), 0);
    EXPECT_EQ(manager().NextGroupRequestId(), kMost - 1);
    EXPECT_EQ(manager().NextGroupRequestId(), kMost);
    EXPECT_EQ(manager().NextGroupRequestId(), 0);
}

}  // namespace

}  // namespace texture_load_manager_test
