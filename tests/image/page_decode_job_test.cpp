// Page decode jobs on a real worker: each job calls back once with the page's pixels or,
// for damaged bytes, with none and sizes of -1; nothing is queued without bytes or callback.
#include "image/page_decode_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "datafile/page_encoder.h"
#include "image/image_fixtures.h"
#include "image/image_png.h"
#include "platform/job_worker.h"

namespace page_decode_job_test {

namespace {

struct Result {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    bool none = false;
};

// Collects the callbacks of a test's jobs.
struct Results {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Result> results;

    static void Callback(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height, void* context) {
        auto* self = static_cast<Results*>(context);
        Result r{{}, width, height, pixels == nullptr};
        if (pixels != nullptr) r.pixels.assign(pixels.get(), pixels.get() + size_t(width) * size_t(height));
        std::lock_guard<std::mutex> lock(self->mutex);
        self->results.push_back(std::move(r));
        self->done.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() >= count; });
    }
};

TEST(PageDecodeJob, JobsCallBackOnceWithThePixelsOrWithNone) {
    JobWorkerPool pool;
    pool.Init(1);
    pool.Start();
    std::vector<uint32_t> px(16);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x0F0F0F);
    const std::vector<uint8_t> png = Fixture_PngRgba(4, 4, px);
    const std::vector<uint8_t> fioq = PageEncoder_Qoif(px.data(), 4, 4);
    const std::vector<uint8_t> packed = PageEncoder_PackedQoif(px.data(), 4, 4);
    const std::vector<uint8_t> junk = {'f', 'i', 'o', 'q', 1, 2};
    Results results;
    // One worker runs jobs in order, so results arrive in this order.
    ASSERT_TRUE(PagePng_QueueDecode(pool, png.data(), png.size(), Results::Callback, &results, false));
    ASSERT_TRUE(PageQoif_QueueDecode(pool, fioq.data(), fioq.size(), Results::Callback, &results));
    ASSERT_TRUE(PageQoif_QueueDecode(pool, packed.data(), packed.size(), Results::Callback, &results));
    ASSERT_TRUE(PagePng_QueueDecode(pool, junk.data(), junk.size(), Results::Callback, &results, false));
    ASSERT_TRUE(PageQoif_QueueDecode(pool, junk.data(), junk.size(), Results::Callback, &results));
    Texture_SetGlobalScale(2);
    ASSERT_TRUE(PagePng_QueueDecode(pool, png.data(), png.size(), Results::Callback, &results, true));
    ASSERT_TRUE(results.WaitFor(6));
    pool.Shutdown();
    Texture_SetGlobalScale(1);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results.results[i].width, 4);
        EXPECT_EQ(results.results[i].pixels, px);
    }
    for (size_t i = 3; i < 5; ++i) {
        EXPECT_TRUE(results.results[i].none);
        EXPECT_EQ(results.results[i].width, -1);
        EXPECT_EQ(results.results[i].height, -1);
    }
    EXPECT_EQ(results.results[5].width, 2) << "halved by the global scale";
    EXPECT_EQ(results.results.size(), 6u) << "once per job";

    EXPECT_FALSE(PagePng_QueueDecode(pool, nullptr, 4, Results::Callback, &results, false));
    EXPECT_FALSE(PageQoif_QueueDecode(pool, fioq.data(), 0, Results::Callback, &results));
    EXPECT_FALSE(PageQoif_QueueDecode(pool, fioq.data(), fioq.size(), nullptr, &results));
}

}  // namespace

}  // namespace page_decode_job_test
