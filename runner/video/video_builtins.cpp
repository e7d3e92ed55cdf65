/*
 * Connects the script functions for video to the player and turns the player's latest frame into a
 * drawable surface. Most handlers pass their argument on or return one value from the player.
 * Drawing holds state of its own, a surface and a buffer of the same size: the frame is copied
 * into the buffer and uploaded from there to the surface. Registration adds the handlers to the
 * function table, and the separate tick hook has to be installed for the player to advance.
 */
#include "video/video_builtins.h"

#include <strings.h>

#include <string>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "code/value.h"
#include "extension/runner_interface.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "platform/installed_services.h"
#include "run/tick.h"
#include "support/load_save.h"
#include "video/video_player.h"
#include "video/video_surface.h"

namespace {

constexpr size_t kPathLimit = 1024;

// video_draw's image and buffer and the size they were made for (-1: none).
struct DrawTarget {
    int32_t surface = -1;
    int32_t buffer = -1;
    int32_t width = -1;
    int32_t height = -1;
};
DrawTarget g_draw;

// Frees the surface only if it still exists, and prints the line only then; the id is forgotten
// either way. The stored size is left alone, which FitDrawTarget depends on.
void FreeDrawSurface(const char* line) {
    const VideoSurfaceOps& ops = VideoSurface_Ops();
    if (g_draw.surface >= 0 && ops.exists(g_draw.surface)) {
        ops.free(g_draw.surface);
        if (line != nullptr) DebugConsole_Printf("%s", line);
    }
    g_draw.surface = -1;
}

void FreeDrawBuffer(const char* line) {
    if (g_draw.buffer >= 0 && Buffer_Get(g_draw.buffer) != nullptr) {
        Buffer_Free(g_draw.buffer);
        if (line != nullptr) DebugConsole_Printf("%s", line);
    }
    g_draw.buffer = -1;
}

// Scripts get an array of three numbers: the status (0 for a frame, -1 for none), the surface id
// and a constant -1.
void SetDrawResult(RValue* result, double status, double surface) {
    const double reals[3] = {status, surface, -1.0};
    Value_MakeRealArray(result, 3, reals);
}

// Makes the image and buffer for the frame size when it changed.
void FitDrawTarget() {
    const VideoSurfaceOps& ops = VideoSurface_Ops();
    // On the first draw, or when the surface has gone, a 1x1 surface and a 4-byte buffer are made
    // first. The size check below then replaces them once the frame size is known and differs from
    // 1x1.
    if (g_draw.surface < 0 || !ops.exists(g_draw.surface)) {
        g_draw.width = 1;
        g_draw.height = 1;
        g_draw.surface = ops.create(1, 1);
        DebugConsole_Printf("Surface Created!!! %d", g_draw.surface);
        // The surface can disappear while its buffer lives on, so the old buffer is freed before
        // its id is overwritten.
        FreeDrawBuffer(nullptr);
        g_draw.buffer = Buffer_Create(4, BUFFER_FIXED, 1);
        DebugConsole_Printf("CreateBuffer!!! %d", g_draw.buffer);
    }
    int32_t width = 0;
    int32_t height = 0;
    Video_GetFrameSize(&width, &height);
    // An unknown frame size keeps the present pair, and an unchanged size avoids making a new one
    // on every draw.
    if (width == 0 || height == 0 || (width == g_draw.width && height == g_draw.height)) return;
    g_draw.width = width;
    g_draw.height = height;
    FreeDrawSurface("Surface Free");
    FreeDrawBuffer("Buffer delete");
    g_draw.surface = ops.create(width, height);
    // Four bytes per pixel: a 1280x720 frame takes 3,686,400 bytes.
    const int32_t size = width * height * 4;
    g_draw.buffer = Buffer_Create(size, BUFFER_FIXED, 1);
    DebugConsole_Printf("Surface Created!!! %d; W: %d H: %d\n", g_draw.surface, width, height);
    DebugConsole_Printf("CreateBuffer!!! %d; size: %d\n", g_draw.buffer, size);
}

FUNCTION_HANDLER(F_VideoDraw) {
    const int32_t state = Video_GetState();
    // A negative state means there is no player. Here and after shutdown the surface and buffer
    // are released, so scripts must not keep using the id from an earlier draw.
    if (state < 0 || state == VIDEO_STATE_SHUT_DOWN) {
        VideoDraw_Reset();
        SetDrawResult(result, -1, -1);
        return;
    }
    FitDrawTarget();
    IBuffer* buffer = Buffer_Get(g_draw.buffer);
    // The frame is written straight into the buffer's memory, so the buffer is looked up by id and
    // its size checked on each draw. The product is taken in 64 bits so that large sides cannot
    // overflow it.
    const int64_t needed = int64_t{g_draw.width} * g_draw.height * 4;
    if (buffer == nullptr || buffer->data == nullptr || buffer->size < needed || g_draw.surface < 0 ||
        !Video_CopyFrame(buffer->data, g_draw.width, g_draw.height)) {
        SetDrawResult(result, -1, -1);
        return;
    }
    VideoSurface_Ops().upload(g_draw.surface, buffer->data, g_draw.width, g_draw.height);
    SetDrawResult(result, 0, g_draw.surface);
}

// The game's file (bundle, then save area) or a web address. Any other name is refused, so
// the open fails as for a missing file: scripts read no file outside the sandbox.
std::string VideoTarget(const char* name) {
    char path[kPathLimit] = {};
    if (LoadSave_FileExists(name) && LoadSave_BundlePath(path, sizeof(path), name) == 0) return path;
    if (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, sizeof(path), name) == 0) return path;
    if (strncasecmp(name, "http://", 7) == 0 || strncasecmp(name, "https://", 8) == 0) return name;
    return "";
}

FUNCTION_HANDLER(F_VideoOpen) {
    Value_SetReal(result, 0.0);
    // The temporary string lives until the end of this statement, so the pointer is valid only
    // during the call to Video_Open.
    Video_Open(VideoTarget(Builtin_String(argc, args, 0)).c_str());
}

FUNCTION_HANDLER(F_VideoClose) {
    Value_SetReal(result, 0.0);
    Video_Close();
}
FUNCTION_HANDLER(F_VideoSetVolume) {
    Value_SetReal(result, 0.0);
    Video_SetVolume(Builtin_Real(argc, args, 0));
}
FUNCTION_HANDLER(F_VideoPause) {
    Value_SetReal(result, 0.0);
    Video_Pause();
}
FUNCTION_HANDLER(F_VideoResume) {
    Value_SetReal(result, 0.0);
    Video_Resume();
}
FUNCTION_HANDLER(F_VideoEnableLoop) {
    Value_SetReal(result, 0.0);
    Video_SetLoop(Builtin_Real(argc, args, 0) > 0.5);
}
FUNCTION_HANDLER(F_VideoSeekTo) {
    Value_SetReal(result, 0.0);
    Video_SeekTo(Builtin_Real(argc, args, 0));
}
FUNCTION_HANDLER(F_VideoGetDuration) {
    Value_SetReal(result, Video_GetDuration());
}
FUNCTION_HANDLER(F_VideoGetPosition) {
    Value_SetReal(result, Video_GetPosition());
}
FUNCTION_HANDLER(F_VideoGetStatus) {
    // States outside the switch, such as no player, stopped or closing, are reported as 0.
    double status = 0;
    switch (Video_GetState()) {
        case VIDEO_STATE_STARTING:
            status = 1;
            break;
        case VIDEO_STATE_PLAYING:
            status = 2;
            break;
        case VIDEO_STATE_PAUSED:
            status = 3;
            break;
        default:
            break;
    }
    Value_SetReal(result, status);
}
FUNCTION_HANDLER(F_VideoGetFormat) {
    Value_SetReal(result, 0.0);
}
FUNCTION_HANDLER(F_VideoIsLooping) {
    Value_SetReal(result, Video_IsLooping() ? 1.0 : 0.0);
}
FUNCTION_HANDLER(F_VideoGetVolume) {
    Value_SetReal(result, Video_GetVolume());
}

constexpr BuiltinRow kVideoRows[] = {
    {"video_open", F_VideoOpen, 1},
    {"video_close", F_VideoClose, 0},
    {"video_draw", F_VideoDraw, 0},
    {"video_set_volume", F_VideoSetVolume, 1},
    {"video_pause", F_VideoPause, 0},
    {"video_resume", F_VideoResume, 0},
    {"video_enable_loop", F_VideoEnableLoop, 1},
    {"video_seek_to", F_VideoSeekTo, 1},
    {"video_get_duration", F_VideoGetDuration, 0},
    {"video_get_position", F_VideoGetPosition, 0},
    {"video_get_status", F_VideoGetStatus, 0},
    {"video_get_format", F_VideoGetFormat, 0},
    {"video_is_looping", F_VideoIsLooping, 0},
    {"video_get_volume", F_VideoGetVolume, 0},
};

}  // namespace

void Video_Register() {
    Function_AddRows(kVideoRows);
}

void Video_InstallTick() {
    InstalledServices_Note(__func__);
    // The current set is read, changed in one place and written back, so the other tick services
    // stay installed.
    TickServices tick = Run_GetTickServices();
    tick.videoTick = Video_Tick;
    Run_SetTickServices(tick);
}

void VideoDraw_Reset() {
    FreeDrawSurface(nullptr);
    FreeDrawBuffer(nullptr);
    // This also returns the stored size to -1, which the two calls above leave as it was.
    g_draw = {};
}
