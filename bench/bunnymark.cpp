// Bunnymark: N animated 32 x 32 sprites, tinted and alpha-blended, bouncing around an
// 800 x 450 frame on the headless GL context, drawn through the sprite path (CSprite::Draw:
// frame selection, culling, the textured quad into the vertex batch). For the sprite path and
// for the same quads written with hand-made GL (one buffer upload and one draw per frame) it
// prints the largest N whose frames 61 to 360 run at 60 frames per second or better (300
// frames in at most 5 seconds, the GPU finished at the end). Run it twice to compare core
// counts, for example:
//   build/release/bench_bunnymark
//   LP_NUM_THREADS=2 taskset -c 0,1 build/release/bench_bunnymark
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "host/gpu_gl.h"
#include "headless_device.h"
#include "raw_gl_target.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace {

constexpr int kWidth = 800, kHeight = 450, kFrames = 4, kSide = 32;
constexpr int kWarmFrames = 60, kTimedFrames = 300;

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

// Seconds taken by frames 61 to 360 of n bunnies drawn through the sprite path.
double SpritePath(Scene& s, int n) {
    std::vector<Bunny> bunnies = MakeBunnies(n);
    std::chrono::steady_clock::time_point start;
    for (int frame = 0; frame < kWarmFrames + kTimedFrames; ++frame) {
        if (frame == kWarmFrames) {
            bench::SyncScreen();
            start = std::chrono::steady_clock::now();
        }
        Start_Frame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 7);
        GR_Set_View_Area(0, 0, kWidth, kHeight, 0);
        for (Bunny& b : bunnies) {
            Move(b);
            s.sprite.Draw(b.frame, b.x, b.y, 1.0f, 1.0f, 0.0f, b.tint & 0xFFFFFF, 0.8f);
        }
        End_Frame(true);
    }
    bench::SyncScreen();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same frames with one hand-made GL program: textured, tinted quads in one buffer.
struct RawGL : RawTexturedGL {
    explicit RawGL(const std::vector<uint32_t>& page)
        : RawTexturedGL(page, kFrames * kSide, kSide, kWidth, kHeight) {}
};
using RawVertex = RawTexturedVertex;

double RawPath(RawGL& raw, int n) {
    std::vector<Bunny> bunnies = MakeBunnies(n);
    std::vector<RawVertex> v(static_cast<size_t>(n) * 6);
    std::chrono::steady_clock::time_point start;
    for (int frame = 0; frame < kWarmFrames + kTimedFrames; ++frame) {
        if (frame == kWarmFrames) {
            RawGL::Sync();
            start = std::chrono::steady_clock::now();
        }
        raw.Bind();
        glClearColor(0.125f, 0.125f, 0.125f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < bunnies.size(); ++i) {
            Bunny& b = bunnies[i];
            Move(b);
            const int f = static_cast<int>(b.frame) % kFrames;
            const float u0 = static_cast<float>(f) / kFrames, u1 = static_cast<float>(f + 1) / kFrames;
            const float x0 = b.x - 16, y0 = b.y - 16, x1 = x0 + 32, y1 = y0 + 32;
            const uint32_t c = (204u << 24) | (b.tint & 0xFFFFFF);
            RawVertex* q = &v[i * 6];
            q[0] = {x0, y0, u0, 0, c}, q[1] = {x1, y0, u1, 0, c}, q[2] = {x0, y1, u0, 1, c};
            q[3] = {x0, y1, u0, 1, c}, q[4] = {x1, y0, u1, 0, c}, q[5] = {x1, y1, u1, 1, c};
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(RawVertex)), v.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
        glFlush();
    }
    RawGL::Sync();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The largest n for which run(n) keeps 300 frames within 5 seconds: doubling, then halving the
// step, to within 2% (or 100 sprites).
template <class Run>
int LargestAt60(const char* name, Run run) {
    const double budget = static_cast<double>(kTimedFrames) / 60.0;
    int good = 0, bad = 0;
    for (int n = 500; bad == 0; n *= 2) {
        const double t = run(n);
        std::printf("  %s %7d sprites: %6.1f fps\n", name, n, kTimedFrames / t);
        if (t <= budget)
            good = n;
        else
            bad = n;
        if (n > 4000000) break;
    }
    while (bad - good > std::max(100, good / 50)) {
        const int n = (good + bad) / 2;
        const double t = run(n);
        std::printf("  %s %7d sprites: %6.1f fps\n", name, n, kTimedFrames / t);
        (t <= budget ? good : bad) = n;
    }
    return good;
}

}  // namespace

int main() {
    std::string where, error;
    auto device = bench::WithFrameSkip(GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error));
    if (device == nullptr) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        return 1;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("bunnymark %dx%d, %s, LP_NUM_THREADS=%s\n", kWidth, kHeight, device->Describe().c_str(),
                threads != nullptr ? threads : "(default)");
    GR_D3D_Init(std::move(device), kWidth, kHeight, 0);
    GR_D3D_SetSleepTiming(true);
    Scene scene;
    if (!MakeScene(&scene)) return 1;
    const int spritePath = LargestAt60("sprite path", [&](int n) { return SpritePath(scene, n); });
    const std::vector<uint32_t> page = PagePixels();
    int rawPath = 0;
    {
        RawGL raw(page);
        rawPath = LargestAt60("raw GL", [&](int n) { return RawPath(raw, n); });
    }
    std::printf("largest N at 60 fps: sprite path %d, raw GL batch %d (%.0f%%)\n", spritePath, rawPath,
                rawPath > 0 ? 100.0 * spritePath / rawPath : 0.0);
    Texture_Free(scene.textureId);
    GR_D3D_Shutdown();
    return 0;
}
