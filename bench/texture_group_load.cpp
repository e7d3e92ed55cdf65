// Loading a texture group of 16 page files (2048 x 2048 PNG) on the headless GL context:
// - async: the load manager reads and decodes on the job workers while frames run; each
//   frame is one TextureLoadManager::Update, and the longest one is what a player feels;
// - sync: the same group loaded at once (one frame holds the whole load);
// - direct: the 16 pages decoded with libpng on as many threads as there are job workers
//   (the decode cost the workers share, without reads, uploads or the manager).
// The job workers are the processor count - 2 (at least 1, so 2 cores give 1 worker);
// RUNNER_BENCH_CORES=n sizes them for an n-core machine (run under taskset to match).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_page.h"
#include "datafile/page_png.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "host/gpu_gl.h"
#include "image/page_pixels.h"
#include "platform/job_worker.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"
#include "support/load_save.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kPages = 16;

const std::vector<uint8_t>& PngPage() {
    static const std::vector<uint8_t> png = PageEncoder_Png(BenchPage().data(), kBenchPageSide, kBenchPageSide);
    return png;
}

// The game folder with the page files, one on-demand group listing them, the GL device and
// the job workers; false without a GL context.
bool Prepare() {
    static const bool ready = [] {
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, 256, 256, &where, &error);
        if (device == nullptr) return false;
        GR_D3D_Init(std::move(device), 256, 256, 0);
        const fs::path dir = fs::temp_directory_path() / "runner_bench_texture_group";
        fs::create_directories(dir);
        for (int i = 0; i < kPages; ++i) {
            std::ofstream out(dir / ("Level_" + std::to_string(i) + ".png"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(PngPage().data()), std::streamsize(PngPage().size()));
        }
        LoadSave_SetDataFilePath((dir / "data.win").c_str());
        // The group chunk: version, count, entry offset, then the entry, texts and lists.
        static std::vector<uint8_t> image(512, 0);
        auto put = [](size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
        put(8, 1), put(12, 1), put(16, 20);
        put(20, 100), put(24, 110), put(28, 111), put(32, 1);
        put(36, 200), put(40, 300), put(44, 300), put(48, 300);
        std::memcpy(image.data() + 100, "Level", 6);
        std::memcpy(image.data() + 111, ".png", 5);
        put(200, kPages);
        std::vector<int32_t> ids;
        for (int i = 0; i < kPages; ++i) {
            put(204 + 4 * size_t(i), uint32_t(i));
            ids.push_back(Texture_CreateFromPage(nullptr, 0, false));
            Texture_GetRecord(ids.back())->pageNumber = i;
        }
        std::string chunkError;
        if (!TextureGroups_Load(ImageSpan{image.data(), image.size()}, 8, 12, &chunkError)) return false;
        TextureGroups_MapTextureIds(ids);
        TextureGroups_AssignTextures();
        const char* cores = std::getenv("RUNNER_BENCH_CORES");
        if (cores != nullptr)
            g_JobWorkerPool.Init(JobWorkerPool::WorkerCountFor(std::atoi(cores)));
        else
            g_JobWorkerPool.Init();
        g_JobWorkerPool.Start();
        TextureLoadManager::Get().InitMutex();
        return true;
    }();
    return ready;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_GroupLoad(benchmark::State& state, bool async) {
    if (!Prepare()) return state.SkipWithError("no GL context");
    TextureLoadManager& m = TextureLoadManager::Get();
    double longest = 0, frames = 0;
    for (auto _ : state) {
        m.UnloadGroup(0);
        const auto start = Clock::now();
        if (!async) {
            m.LoadGroup(0, true, false);
            longest = std::max(longest, Ms(Clock::now() - start));
            frames += 1;
        } else {
            m.LoadGroup(0, true, true);
            while (TextureGroup_GetStatus(0) != 3 || m.PendingGroupRequests() > 0) {
                const auto frame = Clock::now();
                m.Update();
                longest = std::max(longest, Ms(Clock::now() - frame));
                frames += 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (TextureGroup_GetStatus(0) != 3) state.SkipWithError("the group did not load");
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["workers"] = g_JobWorkerPool.WorkerCount();
}
BENCHMARK_CAPTURE(BM_GroupLoad, async, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_GroupLoad, sync, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DirectDecode(benchmark::State& state) {
    if (!Prepare()) return state.SkipWithError("no GL context");
    const int threads = g_JobWorkerPool.WorkerCount();
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([t, threads] {
                for (int page = t; page < kPages; page += threads) {
                    PagePixels pixels;
                    TexturePage_DecodePixels(PngPage().data(), PngPage().size(), false, &pixels);
                    benchmark::DoNotOptimize(pixels.pixels);
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_DirectDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    TextureLoadManager::Get().Shutdown();
    g_JobWorkerPool.Shutdown();
    benchmark::Shutdown();
    return 0;
}
