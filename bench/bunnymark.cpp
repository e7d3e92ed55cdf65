// Bunnymark: N animated 32 x 32 sprites, tinted and alpha-blended, bouncing around an
// 800 x 450 frame, drawn through the sprite path (CSprite::Draw: frame selection, culling,
// the textured quad into the vertex batch, then the frame's present) and, as the reference,
// the same quads written with hand-made GL (one buffer upload and one draw per frame) into
// the same place: offscreen on the headless context, and into an SDL window when a display
// is named (run it under xvfb-run for a virtual one).
//
// In a window there is a second reference: the same hand-made GL drawing into a target of the
// window's size and copied into the window with one unfiltered, flipped blit before the swap.
// That is the least the frame can cost while it is drawn off-screen and copied once into the
// window's back buffer, as the present does; the direct reference skips that copy. A third
// draws straight into the window in pieces of 1,024 sprites, each flushed when written, as
// the GL device hands a window's frame to the driver: the direct reference with that gain.
//
// Each frame costs about fixed + N x per-sprite. The paths are timed in rounds, taking turns
// (each round starts one path further on), at two sprite counts; the medians over the rounds
// give each path's fixed and per-sprite cost, and from them the largest N at 60 frames per
// second. It prints them and the sprite path's ratio to each reference, and that ratio once
// more as the median of each round's own. For example:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_bunnymark
//   LP_NUM_THREADS=2 taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_bunnymark
//   bench_bunnymark [--rounds 7] [--offscreen | --window]
//   RUNNER_BENCH_FRAMES=4 LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no COPY --rounds 1
// where COPY is a copy of the binary: one dump of instruction counts per path and count.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "headless_device.h"
#include "host/gpu_gl.h"
#include "host/window.h"
#include "raw_gl_target.h"
#include "sample_stats.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BUNNYMARK_CALLGRIND 1
#endif

namespace {

constexpr int kWidth = 800, kHeight = 450, kFrames = 4, kSide = 32;
constexpr int kWarmFrames = 20, kTimedFrames = 120;

// The frames each timing settles for and times: kWarmFrames and kTimedFrames, or both
// RUNNER_BENCH_FRAMES=N for a short run (under callgrind, say).
struct FrameCounts {
    int warm = kWarmFrames, timed = kTimedFrames;
};
FrameCounts Frames() {
    static const FrameCounts counts = [] {
        FrameCounts c;
        if (const char* text = std::getenv("RUNNER_BENCH_FRAMES"))
            c.warm = c.timed = std::max(1, std::atoi(text));
        return c;
    }();
    return counts;
}

// Where the paths are being timed ("offscreen" or "window"), for the names of profile parts.
const char* g_place = "";

// The timed frames of one path at one count: wall time between two finishes of the device and,
// under callgrind started with --collect-atstart=no, the instructions of exactly those frames
// (all of llvmpipe's work on this thread with LP_NUM_THREADS=0), dumped as one part named
// after the place, path and count.
class TimedFrames {
public:
    void Begin() {
        glFinish();
#if BUNNYMARK_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
#endif
        start_ = std::chrono::steady_clock::now();
    }
    // Milliseconds a frame.
    double End(const char* path, int n) {
        glFinish();
        const double ms = 1000.0 *
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() /
                          Frames().timed;
#if BUNNYMARK_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
        const std::string part = std::string(g_place) + " " + path + " " + std::to_string(n);
        CALLGRIND_DUMP_STATS_AT(part.c_str());
#else
        (void)path, (void)n;
#endif
        return ms;
    }

private:
    std::chrono::steady_clock::time_point start_;
};
// The two sprite counts each path is timed at.
constexpr int kSmall = 500, kLarge = 4000;

struct Bunny {
    float x, y, vx, vy, frame;
    uint32_t tint;
};

struct Scene {
    DeviceTexture* texture = nullptr;
    int32_t textureId = -1;
    uint8_t entries[kFrames][22] = {};
    CSprite sprite;
};

// Four frames side by side on a 128 x 32 page: a disc with a soft edge whose size changes.
std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> page(kFrames * kSide * kSide);
    for (int f = 0; f < kFrames; ++f) {
        const float r = 10.0f + 2.0f * static_cast<float>(f);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const float d = std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f);
                const float a = std::clamp(r - d, 0.0f, 1.0f);
                page[static_cast<size_t>(y * kFrames * kSide + f * kSide + x)] =
                    (static_cast<uint32_t>(a * 255.0f) << 24) | 0xFFFFFF;
            }
        }
    }
    return page;
}

bool MakeScene(Scene* s) {
    const std::vector<uint32_t> page = PagePixels();
    TextureInfo info;
    s->texture = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4,
                                             kFrames * kSide, kSide, &info);
    if (s->texture == nullptr) return false;
    // The table owns the page from here: a borrowed entry would count as not loaded, and
    // every draw would look for a fallback and fail.
    s->textureId = Texture_CreateFromDevice(s->texture, kFrames * kSide, kSide);
    if (s->textureId < 0) return false;
    for (int f = 0; f < kFrames; ++f) {
        const int16_t e[11] = {
            static_cast<int16_t>(f * kSide),   0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide,
            static_cast<int16_t>(s->textureId)};
        std::memcpy(s->entries[f], e, sizeof e);
        s->sprite.pageEntries.push_back(s->entries[f]);
    }
    s->sprite.frameCount = kFrames;
    s->sprite.width = s->sprite.height = kSide;
    s->sprite.xOrigin = s->sprite.yOrigin = kSide / 2;
    s->sprite.UpdateCullRadius();
    return true;
}

std::vector<Bunny> MakeBunnies(int n) {
    std::vector<Bunny> b(static_cast<size_t>(n));
    uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Bunny& x : b) {
        x = {next() * kWidth,  next() * kHeight,
             next() * 4 - 2,   next() * 4 - 2,
             next() * kFrames, 0xFF000000u | (static_cast<uint32_t>(next() * 0xFFFFFF) | 0x404040u)};
    }
    return b;
}

void Move(Bunny& b) {
    b.x += b.vx;
    b.y += b.vy;
    if (b.x < 0 || b.x > kWidth) b.vx = -b.vx;
    if (b.y < 0 || b.y > kHeight) b.vy = -b.vy;
    b.frame += 0.25f;
}

// Milliseconds a frame of n bunnies takes through the sprite path: frames drawn and presented
// (into the window when there is one), the device finished at both ends of the timing.
double SpritePath(Scene& s, int n) {
    std::vector<Bunny> bunnies = MakeBunnies(n);
    TimedFrames timing;
    const FrameCounts frames = Frames();
    for (int frame = 0; frame < frames.warm + frames.timed; ++frame) {
        if (frame == frames.warm) timing.Begin();
        Start_Frame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 7);
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        for (Bunny& b : bunnies) {
            Move(b);
            s.sprite.Draw(b.frame, b.x, b.y, 1.0f, 1.0f, 0.0f, b.tint & 0xFFFFFF, 0.8f);
        }
        End_Frame(true);
    }
    return timing.End("sprite path", n);
}

// Where the hand-made GL draws its frames: into its own framebuffer, straight into the window,
// into its own framebuffer copied into the window before each swap, or straight into the
// window in pieces of kPieceSprites, each drawn and flushed as soon as it is written (as the
// GL device hands a window's frame to the driver), so the driver's workers start on the first
// piece while the next is written.
enum class RawTarget { Offscreen, Window, CopiedToWindow, WindowInPieces };
constexpr int kPieceSprites = 1024;

// One unfiltered copy of the reference's framebuffer into the window, turned the right way up
// (the window's rows run from the bottom).
void CopyIntoWindow(const RawTexturedGL& raw) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, raw.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
}

// The same frames with one hand-made GL program: textured, tinted quads in one buffer, drawn
// where target says and shown in the window when there is one.
double RawPath(const std::vector<uint32_t>& page, int n, SDL_Window* window, RawTarget target) {
    RawTexturedGL raw(page, kFrames * kSide, kSide, kWidth, kHeight);
    std::vector<Bunny> bunnies = MakeBunnies(n);
    std::vector<RawTexturedVertex> v(static_cast<size_t>(n) * 6);
    TimedFrames timing;
    const FrameCounts frames = Frames();
    for (int frame = 0; frame < frames.warm + frames.timed; ++frame) {
        if (frame == frames.warm) timing.Begin();
        const bool pieces = target == RawTarget::WindowInPieces;
        if (target == RawTarget::Window || pieces) {
            raw.BindWindow();
        } else {
            raw.Bind();
        }
        glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const auto bytes = static_cast<GLsizeiptr>(v.size() * sizeof(RawTexturedVertex));
        if (pieces) glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        for (size_t i = 0, pieceStart = 0; i < bunnies.size(); ++i) {
            Bunny& b = bunnies[i];
            Move(b);
            const int f = static_cast<int>(b.frame) % kFrames;
            const float u0 = static_cast<float>(f) / kFrames, u1 = static_cast<float>(f + 1) / kFrames;
            const float x0 = b.x - 16, y0 = b.y - 16, x1 = x0 + 32, y1 = y0 + 32;
            const uint32_t c = (204u << 24) | (b.tint & 0xFFFFFF);
            RawTexturedVertex* q = &v[i * 6];
            q[0] = {x0, y0, u0, 0, c}, q[1] = {x1, y0, u1, 0, c}, q[2] = {x0, y1, u0, 1, c};
            q[3] = {x0, y1, u0, 1, c}, q[4] = {x1, y0, u1, 0, c}, q[5] = {x1, y1, u1, 1, c};
            if (pieces && (i + 1 - pieceStart == kPieceSprites || i + 1 == bunnies.size())) {
                const size_t first = pieceStart * 6, count = (i + 1 - pieceStart) * 6;
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(RawTexturedVertex)),
                                static_cast<GLsizeiptr>(count * sizeof(RawTexturedVertex)), &v[first]);
                glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
                glFlush();
                pieceStart = i + 1;
            }
        }
        if (!pieces) {
            glBufferData(GL_ARRAY_BUFFER, bytes, v.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
        }
        if (target == RawTarget::CopiedToWindow) CopyIntoWindow(raw);
        if (target != RawTarget::Offscreen) {
            SDL_GL_SwapWindow(window);
        } else {
            glFlush();
        }
    }
    static const char* const kNames[] = {"raw GL", "raw GL", "raw GL copied once", "raw GL in pieces"};
    return timing.End(kNames[static_cast<int>(target)], n);
}

// A path's cost from the medians at the two counts: fixed milliseconds a frame, microseconds
// a sprite, and the largest N within a 60 fps frame.
struct Cost {
    double fixedMs, spriteUs, at60;
};
Cost CostOf(double smallMs, double largeMs) {
    const double perSprite = (largeMs - smallMs) / (kLarge - kSmall);
    const double fixed = smallMs - perSprite * kSmall;
    const double at60 = perSprite > 0 ? (1000.0 / 60.0 - fixed) / perSprite : 0;
    return {fixed, perSprite * 1000.0, std::max(at60, 0.0)};
}

// The paths timed in one place: the sprite path and the direct reference, and in a window
// the copied reference too.
struct Series {
    const char* name;
    std::vector<double> ms[2];  // at kSmall and kLarge sprites
};

// All paths in one place (window or offscreen), in rounds taking turns (each round starts one
// path further on); prints the costs and the sprite path's ratio to each reference.
void Compare(const char* where, Scene& scene, SDL_Window* window, int rounds) {
    g_place = where;
    const std::vector<uint32_t> page = PagePixels();
    const RawTarget direct = window != nullptr ? RawTarget::Window : RawTarget::Offscreen;
    std::vector<Series> series = {{"sprite path", {}}, {"raw GL", {}}};
    if (window != nullptr) {
        series.push_back({"raw GL copied once", {}});
        series.push_back({"raw GL in pieces", {}});
    }
    const auto run = [&](size_t path, int n) {
        if (path == 0) return SpritePath(scene, n);
        static const RawTarget kWindowTargets[] = {RawTarget::CopiedToWindow, RawTarget::WindowInPieces};
        return RawPath(page, n, window, path == 1 ? direct : kWindowTargets[path - 2]);
    };
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < series.size(); ++turn) {
            const size_t path = (turn + static_cast<size_t>(round)) % series.size();
            for (int k = 0; k < 2; ++k) series[path].ms[k].push_back(run(path, k == 0 ? kSmall : kLarge));
        }
        std::printf("  %s round %d:", where, round + 1);
        for (const Series& x : series)
            std::printf(" %s %.2f / %.2f ms;", x.name, x.ms[0].back(), x.ms[1].back());
        std::printf(" a frame (%d / %d sprites)\n", kSmall, kLarge);
        std::fflush(stdout);
    }
    std::vector<Cost> costs;
    for (const Series& x : series) costs.push_back(CostOf(bench::Median(x.ms[0]), bench::Median(x.ms[1])));
    std::printf("%s, medians of %d rounds:", where, rounds);
    for (size_t i = 0; i < series.size(); ++i) {
        const Cost& c = costs[i];
        std::printf(" %s %.2f ms + %.2f us a sprite, %.0f sprites at 60 fps;", series[i].name, c.fixedMs,
                    c.spriteUs, c.at60);
    }
    for (size_t i = 1; i < series.size(); ++i) {
        const double reference = costs[i].at60;
        std::printf(" ratio to %s %.2fx;", series[i].name, reference > 0 ? costs[0].at60 / reference : 0.0);
    }
    std::printf("\n");
    // The same ratios round by round, whose paths ran one after another: a host whose speed
    // drifts over the minutes of the run moves a round's two sides alike.
    for (size_t i = 1; i < series.size(); ++i) {
        std::vector<double> ratios;
        for (size_t r = 0; r < series[i].ms[0].size(); ++r) {
            const double reference = CostOf(series[i].ms[0][r], series[i].ms[1][r]).at60;
            if (reference > 0)
                ratios.push_back(CostOf(series[0].ms[0][r], series[0].ms[1][r]).at60 / reference);
        }
        if (ratios.empty()) continue;
        std::sort(ratios.begin(), ratios.end());
        std::printf("%s, round by round: ratio to %s %.2fx (median of %zu rounds, quartiles %.2f-%.2f)\n",
                    where, series[i].name, bench::Median(ratios), ratios.size(),
                    bench::Quantile(ratios, 0.25), bench::Quantile(ratios, 0.75));
    }
    std::fflush(stdout);
}

// The GL device into the window (window) or headless, with the scene's page on it.
bool StartDevice(bool window, Scene* scene) {
    std::string where, error;
    auto device = bench::WithFrameSkip(GpuDevice_CreateGL(window, kWidth, kHeight, &where, &error));
    if (device == nullptr || (window && where != "SDL window")) {
        std::fprintf(stderr, "no GL context%s: %s\n", window ? " on the window" : "", error.c_str());
        return false;
    }
    std::printf("%s\n", device->Describe().c_str());
    GR_D3D_Init(std::move(device), kWidth, kHeight, 0);
    GR_D3D_SetSleepTiming(true);
    return MakeScene(scene);
}

void StopDevice(Scene* scene) {
    Texture_Free(scene->textureId);
    GR_D3D_Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    bool offscreen = true, window = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        if (a == "--offscreen") window = false;
        if (a == "--window") offscreen = false;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("bunnymark %dx%d, 32x32 tinted alpha sprites, LP_NUM_THREADS=%s\n", kWidth, kHeight,
                threads != nullptr ? threads : "(default)");
    if (offscreen) {
        Scene scene;
        if (!StartDevice(false, &scene)) return 1;
        Compare("offscreen", scene, nullptr, rounds);
        StopDevice(&scene);
    }
    const char* display = std::getenv("DISPLAY");
    if (window && (display == nullptr || *display == '\0')) {
        std::printf("window: no display named (run under xvfb-run)\n");
    } else if (window) {
        HostWindowDesc desc;
        desc.title = "bunnymark";
        desc.width = kWidth;
        desc.height = kHeight;
        std::string error;
        if (!HostWindow_Create(desc, &error)) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return 1;
        }
        Scene scene;
        if (!StartDevice(true, &scene)) return 1;
        Compare("window", scene, static_cast<SDL_Window*>(HostWindow_NativeHandle()), rounds);
        StopDevice(&scene);
        HostWindow_Destroy();
    }
    return 0;
}
