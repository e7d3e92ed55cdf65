// The game tick: the frame's logical part between the start of the graphics frame and the
// present, and the pieces a replacement tick composes itself from.
#include "run/tick.h"

#include "debug/debug_overlay.h"
#include "code/gc.h"
#include "io/save_game.h"
#include "option/options.h"
#include "platform/installed_services.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/room_flow.h"
#include "run/window_proc.h"

int32_t g_CursorImageCounter = 0;

namespace {

// Module state of the tick (main thread only).
struct TickState {
    void (*hook)(void* context) = nullptr;
    int64_t lastTickStart = 0;
    int64_t tickDelta = 0;
    int64_t rollbackFrame = 0;
    int64_t confirmedRollbackFrame = 0;
    int32_t rollbackActive = 0;
};

TickState g_tick;
TickServices g_tickServices;

}  // namespace

void Run_SetTickServices(const TickServices& services) {
    InstalledServices_Note(__func__);
    g_tickServices = services;
}

const TickServices& Run_GetTickServices() {
    return g_tickServices;
}

void Run_SetTickHook(void (*hook)(void* context)) {
    g_tick.hook = hook;
}

// The handle a replacement tick is given; it only identifies the tick, nothing reads
// through it.
void* Run_GetTickContext() {
    return &g_tick;
}

int64_t Run_GetTickDelta() {
    return g_tick.tickDelta;
}

void Run_SetLastTickStart(int64_t now) {
    g_tick.lastTickStart = now;
}

void Run_StepOnce(void* /*context*/) {
    Run_Step();
}

void Run_TickBegin(int64_t delta) {
    g_tick.tickDelta = delta;
    { DebugTimingScope collector(0xFFFF0000u, "Garbage Collector"); }
    if (g_tickServices.commitRenderState != nullptr) g_tickServices.commitRenderState();
}

void Run_TickInput() {
    DebugTimingScope section(0xFF00FF00u, "IO&Quib");
    if (g_tickServices.inputUpdate != nullptr) g_tickServices.inputUpdate();
}

// Whether the game window is the active window (a test without a window hook counts as
// active, so only a real focus loss pauses the game).
static bool WindowIsActive() {
    if (g_tickServices.windowActive != nullptr) return g_tickServices.windowActive();
    return Window_State().focus;
}

static void TickDrawSection() {
    DebugTimingScope section(0xFF00FFFFu, "Draw");
    if (g_tickServices.textureLoadUpdate != nullptr) g_tickServices.textureLoadUpdate();
    if (g_CurrentRoom != nullptr) g_CurrentRoom->RemoveMarkedInstances(false);
    if (!g_DrawingEnabled) return;
    if (g_tickServices.drawRoom != nullptr) g_tickServices.drawRoom();
    UpdateActiveLists();
}

static void TickScrollSection() {
    DebugTimingScope section(0xFF008080u, "Scroll");
    if (g_CurrentRoom != nullptr) g_CurrentRoom->ScrollBackgrounds();
    if (g_tickServices.videoTick != nullptr) g_tickServices.videoTick();
    UpdateActiveLists();
    ++g_CursorImageCounter;
}

void Run_TickDraw() {
    if (RoomChangeCode != -1) return;
    TickDrawSection();
    TickScrollSection();
}

void Run_TickCollect() {
    if (RoomChangeCode != -1) return;
    DebugTimingScope section(0xFFFF0000u, "Garbage Collector");
    GC_Collect(-1);
}

bool Run_HandleRoomChange() {
    return HandleRoomChange();
}

void Run_Tick() {
    if (g_tick.hook != nullptr) {
        g_tick.hook(Run_GetTickContext());
        return;
    }
    const int64_t now = Timing_Time();
    Run_TickBegin(now - g_tick.lastTickStart);
    g_tick.lastTickStart = now;
    LoadGame_Apply();
    Run_TickInput();
    if (Options_Has(kOptionNoTickInactive) && !WindowIsActive()) return;
    Run_Step();
    Run_TickDraw();
    Run_TickCollect();
}

// ---- Rollback session values ---------------------------------------------------------------

int64_t Rollback_GetFrame() {
    return g_tick.rollbackFrame;
}

void Rollback_SetFrame(int64_t frame) {
    g_tick.rollbackFrame = frame;
}

int64_t Rollback_GetConfirmedFrame() {
    return g_tick.confirmedRollbackFrame;
}

void Rollback_SetConfirmedFrame(int64_t frame) {
    g_tick.confirmedRollbackFrame = frame;
}

int32_t Rollback_IsActive() {
    return g_tick.rollbackActive;
}

void Rollback_SetActive(int32_t active) {
    g_tick.rollbackActive = active;
}
