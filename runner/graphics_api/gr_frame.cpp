/*
 * Takes the graphics device from start to shutdown and runs each frame on it. GR_D3D_BeginFrame
 * aims drawing at an off-screen screen texture; GR_D3D_EndFrame flushes what is batched, and
 * GR_D3D_Present then brings that texture to the window, directly or as a quad drawn into the back
 * buffer. GR_D3D_WaitVsync paces frames by sleeping and carries the timing error into the next
 * one. All of this shares one FrameState, whose screen record keeps its address while its device
 * texture is remade, so render-target levels can go on pointing at it.
 */
#include "graphics_api/gr_frame.h"

#include <algorithm>

#include <optional>
#include "code/console.h"
#include "debug/debug_overlay.h"
#include "debug/profiler.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics/vertex_buffer.h"
#include "graphics/white_texture.h"

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_prepare.h"
#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "host/gpu_present.h"
#include "platform/timing.h"
#include "run/frame_loop.h"

namespace {

constexpr int32_t kVsyncSlots = 60;

// The game size is that of the back buffer and the screen texture; the screen size is the view
// inside it, and GR_D3D_SetScreenSize keeps it no larger. Times are in microseconds, and a
// lastStart of -1 means no frame has been timed yet.
struct FrameState {
    DeviceTexture screen;
    int32_t gameWidth = 0, gameHeight = 0;
    int32_t screenWidth = 0, screenHeight = 0;
    bool vsync = true;
    bool sleepRequested = false;
    bool sleepForced = false;
    bool keepAspect = false;
    int32_t inFrame = 0;
    int32_t multisample = 0, multisampleSupport = 0;
    int64_t lastStart = -1, previousStart = -1, drift = 0;
    float refreshRate = 60.0f;
    int64_t waits[kVsyncSlots] = {};
    int32_t writeIndex = 0, oldestIndex = 0, overruns = 0;
    int64_t vblankWait = 0, presentTime = 0;
};

FrameState& F() {
    static FrameState state;
    return state;
}

void ResetVsyncStatistics(FrameState& f) {
    f.writeIndex = f.oldestIndex = f.overruns = 0;
}

void ReleaseScreenTexture(FrameState& f) {
    if (GpuDevice* device = GR_D3D_Device()) device->Release(f.screen.handle);
    // Resetting the record in place zeroes the handle and size, while pointers to the record stay
    // valid.
    f.screen = DeviceTexture{};
}

void CreateScreenTexture(FrameState& f) {
    ReleaseScreenTexture(f);
    GpuDevice* device = GR_D3D_Device();
    GpuTextureDesc desc{f.gameWidth, f.gameHeight, true, true};
    desc.presented = true;
    // A render target with a depth buffer, kept on flushes: remade as one if it ever is.
    f.screen.flags = DEVICE_TEXTURE_TARGET | DEVICE_TEXTURE_DEPTH | DEVICE_TEXTURE_KEEP;
    GR_CHECK(device->CreateTexture2D(desc, nullptr, &f.screen.handle), "GR_D3D_Device->CreateTexture2D");
    // The size is filled in only on success, so a failed creation leaves a 0x0 record with handle
    // 0, which GR_D3D_ScreenTexture reports as null.
    if (f.screen.handle != 0) f.screen.width = f.gameWidth, f.screen.height = f.gameHeight;
}

// Each supported sample count is its own bit: a limit of 8 gives 2 | 4 | 8 = 14, and a limit of 1
// gives 0.
int32_t SupportMask(int32_t maxSamples) {
    int32_t mask = 0;
    for (int32_t samples = 2; samples <= 16; samples <<= 1) {
        if (samples <= maxSamples) mask |= samples;
    }
    return mask;
}

// Step 6 of the pacing: the clock reading of this frame start and the carried drift.
void EndWait(FrameState& f, int64_t previous, int64_t period) {
    f.lastStart = Timing_Time();
    // The first frame has no earlier start to measure from, so the drift stays as it is.
    if (previous == -1) return;
    // One refresh of the display, 16666 at 60 Hz. The limit keeps a long stall from shortening the
    // waits after it by more than that.
    const int64_t bound = static_cast<int64_t>(1000000.0f / f.refreshRate);
    // Positive when the frame started early, which lengthens the next wait. With previous 0,
    // period 16666 and a start at 15200, the drift grows by 1466; a start at 17000 lowers it by
    // 334.
    f.drift = std::clamp(f.drift + previous + period - f.lastStart, -bound, bound);
}

// What the copy into the back buffer leaves behind, whichever way it was made: blending on,
// the whole back buffer as the viewport and no texture on stage 0.
void LeaveStateAfterCopy(int32_t bw, int32_t bh) {
    GR_D3D_ApplyRenderState(RS_blendenable, 1);
    GR_D3D_ApplyViewport(0, 0, bw, bh);
    GR_D3D_SetTexture(0, nullptr);
}

// The screen reaches the window in one copy when the quad would copy it unchanged: no
// shader of the game's and no fog on the quad, and a device that can show the texture
// itself. Otherwise (and while the display is being reset, when only the back buffer is
// drawn) the screen goes through the quad. The presenter to use, or null for the quad.
GpuTexturePresenter* DirectPresenter(const FrameState& f, GpuDevice* device) {
    if (g_DisplayResetCountdown == 1 || Shader_Requested() != nullptr || D3DStateManager_Get().desc.fogEnable)
        return nullptr;
    GpuTexturePresenter* presenter = GpuDevice_Presenter(device);
    return presenter != nullptr && presenter->CanPresentTexture(f.screen.handle) ? presenter : nullptr;
}

}  // namespace

bool GR_D3D_Init(std::unique_ptr<GpuDevice> device, int32_t w, int32_t h, uint32_t flags) {
    FrameState& f = F();
    w = std::max(w, 1);
    h = std::max(h, 1);
    f.gameWidth = f.screenWidth = w;
    f.gameHeight = f.screenHeight = h;
    f.multisample = 0;
    f.vsync = (flags & GR_FLAG_VSYNC) != 0;
    // A new device starts its pacing afresh.
    f.lastStart = f.previousStart = -1;
    f.drift = 0;
    f.sleepForced = false;
    f.inFrame = 0;
    ResetVsyncStatistics(f);
    // Installing the new device destroys the previous one, so whatever was made on that one has to
    // be released before this call.
    GR_D3D_SetDevice(std::move(device));
    GpuDevice* d = GR_D3D_Device();
    // A null device is accepted: the sizes and options are still stored and the result is still
    // true.
    if (d != nullptr) {
        GR_CHECK(d->ResizeBuffers(w, h), "g_SwapChain->ResizeBuffers");
        CreateScreenTexture(f);
        VertexBuilder_Init();
        GR_D3D_ForgetPrepared();
        ShaderPrograms_RecreateDevice();
        D3DStateManager::Forget(D3DStateManager_Get());
        DebugOverlay_Init();
        f.multisampleSupport = SupportMask(d->MaxSamples());
    }
    GR_D3D_SetInterpolationOption((flags & GR_FLAG_INTERPOLATE) != 0);
    f.keepAspect = (flags & GR_FLAG_KEEP_ASPECT) != 0;
    float identity[16];
    Matrix_Identity(identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    RenderStateCache::Reset(RenderState_Cache());
    GR_D3D_ResetStates();
    // The back buffer has to be the target before the clear at the end, which compares the
    // viewport with the target's size to choose between a device clear and a quad.
    GR_D3D_SetRenderTarget(nullptr);
    if (d != nullptr) {
        int32_t bw = 0, bh = 0;
        d->BackBufferSize(&bw, &bh);
        GR_Set_Viewport(0, 0, bw, bh);
        GR_Set_View_Area(0, 0, static_cast<float>(bw), static_cast<float>(bh), 0);
    }
    // With the viewport on the whole back buffer this is the device's own clear: a quad
    // drawn instead would make the built-in shaders and the driver's pipeline for it before
    // anything needs them.
    GR_D3D_Clear(0, 1.0f, 7);
    return true;
}

void GR_D3D_Shutdown() {
    FrameState& f = F();
    // Surfaces and frozen vertex buffers live on the device: they go before it.
    while (SurfaceStack_Depth() > 0 && GR_Surface_Reset_Target()) {
    }
    SurfaceStack_Clear();
    GR_Surface_FreeAll();
    DebugOverlay_Shutdown();
    VertexBuffers_ReleaseDevice();
    ReleaseScreenTexture(f);
    GR_WhiteTexture_ReleaseDevice();
    VertexBuilder_Shutdown();
    ShaderPrograms_ReleaseDevice();
    D3DStateManager::Release(D3DStateManager_Get());
    GR_D3D_SetRenderTarget(nullptr);
    for (int32_t stage = 0; stage < 8; ++stage) D3DStateManager_SetStageTexture(stage, false);
    // Comes last because the release steps above reach the device through GR_D3D_Device.
    GR_D3D_SetDevice(nullptr);
    f.inFrame = 0;
}

// Fails only without a device. Inside a frame already begun, GR_D3D_BeginFrame does nothing and
// the result is still true.
bool Start_Frame() {
    if (GR_D3D_Device() == nullptr) return false;
    if (g_ProfilerActive) Profiler::Push(6, 25);
    GR_D3D_BeginFrame();
    if (g_ProfilerActive) Profiler::Pop();
    return true;
}

bool End_Frame(bool present) {
    if (GR_D3D_Device() == nullptr) return false;
    FrameState& f = F();
    if (g_ProfilerActive) Profiler::Push(6, 26);
    GR_D3D_EndFrame();
    if (present) {
        const int64_t start = Timing_Time();
        // Cleared first because GR_D3D_Present leaves it alone when it paces by sleep timing, and
        // an old wait would then be subtracted.
        f.vblankWait = 0;
        GR_D3D_Present();
        // Counts the work of presenting without the pacing wait: 16000 in total with 14000 waited
        // gives 2000.
        f.presentTime = Timing_Time() - start - f.vblankWait;
    } else {
        // A frame that is not shown is still paced, so skipping the present does not make the loop
        // run faster.
        GR_D3D_WaitVsync();
        f.presentTime = 0;
    }
    if (g_ProfilerActive) Profiler::Pop();
    return true;
}

void GR_D3D_BeginFrame() {
    FrameState& f = F();
    // A second call within a frame changes nothing, so the targets set since the first one
    // survive.
    if (f.inFrame != 0 || GR_D3D_Device() == nullptr) return;
    for (int32_t stage = 0; stage < 8; ++stage) GR_D3D_SetTexture(stage, nullptr);
    // From here on the frame is drawn into the screen texture; the back buffer is touched only
    // when presenting.
    GR_D3D_SetRenderTarget(&f.screen);
    f.inFrame = 1;
    DebugTiming_StartFrame();
}

void GR_D3D_EndFrame() {
    FrameState& f = F();
    if (f.inFrame == 0) return;
    if (GR_D3D_Device() != nullptr) {
        // Drawn before the flush, so that any vertices the overlay leaves batched still belong to
        // this frame.
        DebugOverlay_Draw();
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    f.inFrame = 0;
}

bool GR_D3D_DrawAppSurface() {
    FrameState& f = F();
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    // Kept so that the caller's target can be put back at the end; within a present this is
    // usually the screen texture.
    const DeviceTexture* previous = GR_D3D_GetRenderTarget();
    VertexBuilder_Flush();
    GR_D3D_SetRenderTarget(nullptr);
    std::optional<ScopedIdentityMatrices> matrices;
    // The quad's corners are given directly from -1 to 1, so they must pass through identity
    // matrices. The optional lets the old matrices return before the state does.
    matrices.emplace();
    D3DStateManager& m = D3DStateManager_Get();
    // Set before the save, so RestoreDesc does not undo it; LeaveStateAfterCopy turns blending on
    // afterwards.
    GR_D3D_ApplyRenderState(RS_blendenable, 0);
    D3DStateManager::SaveDesc(m);
    GR_D3D_ApplyRenderState(RS_colorwriteenable, 15);
    GR_D3D_ApplyRenderState(RS_alphatestenable, 0);
    GR_D3D_ApplyRenderState(RS_cullmode, 0);
    GR_D3D_ApplyRenderState(RS_ztestenable, 0);
    int32_t bw = 0, bh = 0;
    device->BackBufferSize(&bw, &bh);
    GR_D3D_ApplyViewport(0, 0, bw, bh);
    // The screen texture can be sampled here because the target has already been switched to the
    // back buffer.
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, &f.screen, VERTEX_FORMAT_TEXTURED, 4));
    if (v != nullptr) {
        // Texture v runs against the vertical axis: the bottom-left corner (-1, -1) samples (0,
        // 1), which keeps the picture upright.
        v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
        v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
        v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
        // Has to happen while the identity matrices and the copy's states are still in force.
        VertexBuilder_Flush();
    }
    matrices.reset();
    D3DStateManager::RestoreDesc(m);
    LeaveStateAfterCopy(bw, bh);
    GR_D3D_SetRenderTarget(previous);
    return true;
}

bool GR_D3D_Present() {
    FrameState& f = F();
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return true;
    GpuTexturePresenter* direct = DirectPresenter(f, device);
    if (direct != nullptr) {
        // No quad is drawn on this path, so this flush is what gets the remaining vertices into
        // the screen texture before it is shown.
        VertexBuilder_Flush();
    } else {
        GR_D3D_DrawAppSurface();
    }
    // During the reset the back buffer has been drawn, but it is neither paced nor presented.
    if (g_DisplayResetCountdown == 1) return true;
    int32_t interval = 0;
    if (f.sleepRequested || f.sleepForced) {
        // Nothing is waited for on this path; an interval of 1 leaves the pacing to the present
        // itself.
        interval = f.vsync ? 1 : 0;
    } else {
        const int64_t start = Timing_Time();
        const bool noWait = GR_D3D_WaitVsync();
        f.vblankWait = Timing_Time() - start;
        // The interval is 0 only when g_SwapInterval is 0 and GR_D3D_WaitVsync did not have to
        // wait.
        interval = !noWait || g_SwapInterval != 0 ? 1 : 0;
    }
    const HResult hr =
        direct != nullptr ? direct->PresentTexture(f.screen.handle, interval) : device->Present(interval);
    if (direct != nullptr) {
        int32_t bw = 0, bh = 0;
        device->BackBufferSize(&bw, &bh);
        LeaveStateAfterCopy(bw, bh);
    }
    if (hr == HR_DXGI_ERROR_DEVICE_REMOVED || hr == HR_DXGI_ERROR_DEVICE_RESET) {
        // A reset is reported as a removal, because that is the code for which GR_D3D_CheckHResult
        // sets the lost flag.
        GR_CHECK(HR_DXGI_ERROR_DEVICE_REMOVED, "g_SwapChain->Present");
    } else {
        GR_CHECK(hr, "");
    }
    return true;
}

bool GR_D3D_WaitVsync() {
    FrameState& f = F();
    const int64_t previous = f.lastStart;
    const int64_t now = Timing_Time();
    // The first call measures from now, while previous keeps its -1 so that EndWait skips the
    // drift.
    if (f.lastStart == -1) f.lastStart = now;
    // A target of 60 gives 16666, and the lower bound of 1 prevents a division by zero.
    const int64_t period = 1000000 / std::max(g_TargetFrameRate, 1);
    bool result = true;
    if (g_DisplayResetCountdown == 1) {
        result = false;
    } else if (g_SwapInterval > 0 && now - f.lastStart - f.drift < period) {
        // Aims to wake 1500 before the frame is due. With a period of 16666, 5000 already spent
        // and no drift, the sleep is 10166; with 16000 spent the result is negative and becomes 0.
        int64_t sleep = std::clamp<int64_t>(period - 1500 - (now - f.lastStart) + f.drift, 0, 1000000);
        // The idle time is offered to the deletion of parked objects first, and only what it
        // returns is slept.
        sleep = Run_DeleteParkedObjects(sleep);
        if (sleep > 0) Timing_Wait(sleep, false);
        // GL gives no way to wait for a vertical blank apart from a present, so there is
        // no output to time a wait on: the frame paces by sleeping from here on.
        DebugConsole_Printf(
            "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        // Later presents take the sleep-timing path and do not come here until GR_D3D_Init or a
        // resize clears the flag.
        f.sleepForced = true;
        ResetVsyncStatistics(f);
        result = false;
    }
    EndWait(f, previous, period);
    return result;
}

bool GR_D3D_HandleResize(int32_t w, int32_t h) {
    FrameState& f = F();
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return true;
    VertexBuilder_Flush();
    // An empty size leaves the buffers and the screen texture as they are, and so does an
    // unchanged one.
    if (w > 0 && h > 0 && (w != f.gameWidth || h != f.gameHeight)) {
        GR_CHECK(device->ResizeBuffers(w, h), "g_SwapChain->ResizeBuffers");
        f.gameWidth = w;
        f.gameHeight = h;
        const bool drawingToScreen = GR_D3D_GetRenderTarget() == &f.screen;
        CreateScreenTexture(f);
        // The record's address is the same but its handle is new, so the level must be bound again
        // to draw into the new texture.
        if (drawingToScreen) GR_D3D_SetRenderTarget(&f.screen);
    }
    // The output may have changed with the window, so the vsync wait gets another try.
    f.sleepForced = false;
    int32_t bw = 0, bh = 0;
    device->BackBufferSize(&bw, &bh);
    // The view follows even when the size matches the screen size already set.
    f.screenWidth = f.screenHeight = -1;
    GR_D3D_SetScreenSize(bw, bh);
    GR_D3D_Clear(0xFF000000u, 1.0f, 7);
    RenderStateCache::Commit(RenderState_Cache());
    return true;
}

void GR_D3D_SetScreenSize(int32_t w, int32_t h) {
    FrameState& f = F();
    // Limited to the game size: asking for 1920x1080 with a 1280x720 game gives 1280x720.
    w = std::min(w, f.gameWidth);
    h = std::min(h, f.gameHeight);
    if (w == f.screenWidth && h == f.screenHeight) return;
    f.screenWidth = w;
    f.screenHeight = h;
    // Without a device the new size is still recorded, but no viewport or view is set.
    if (GR_D3D_Device() == nullptr) return;
    VertexBuilder_Flush();
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View_Area(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

void GR_D3D_GetScreenSize(int32_t* w, int32_t* h) {
    *w = F().screenWidth;
    *h = F().screenHeight;
}

int32_t Window_GetGameWidth() {
    return F().gameWidth;
}

int32_t Window_GetGameHeight() {
    return F().gameHeight;
}

const DeviceTexture* GR_D3D_ScreenTexture() {
    return F().screen.handle != 0 ? &F().screen : nullptr;
}

void GR_D3D_SetVsync(bool on) {
    F().vsync = on;
}

bool GR_D3D_GetVsync() {
    return F().vsync;
}

void GR_D3D_SetSleepTiming(bool requested) {
    F().sleepRequested = requested;
}

bool GR_D3D_SleepTimingForced() {
    return F().sleepForced;
}

void GR_D3D_SetMultisample(int32_t level) {
    // The support mask is worked out in GR_D3D_Init, so a level chosen earlier becomes 0. With a
    // mask of 14, level 4 is kept and level 16 turns multisampling off.
    F().multisample = level != 0 && (level & F().multisampleSupport) != 0 ? level : 0;
}

int32_t GR_D3D_GetMultisample() {
    return F().multisample;
}

int32_t GR_D3D_MultisampleSupport() {
    return F().multisampleSupport;
}

// In microseconds, without the pacing wait; 0 after a frame that ended without a present.
int64_t GR_D3D_LastPresentTime() {
    return F().presentTime;
}
