// The game's start and end, and the room change carried out after each frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "code/console.h"
#include "code/exception_unhandled.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "debug/debug_breakpoints.h"
#include "debug/profiler.h"
#include "graphics/draw_state.h"
#include "graphics/effect_manager.h"
#include "graphics/text.h"
#include "graphics_api/render_state.h"
#include "host/memory_pages.h"
#include "io/gamepad_poll.h"
#include "io/save_game.h"
#include "object/collision_tree.h"
#include "object/event_lists.h"
#include "option/header.h"
#include "option/options.h"
#include "platform/memory_manager.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/persistent_carry.h"
#include "run/room_flow.h"
#include "run/runner_globals.h"
#include "run/tick.h"
#include "run/window_proc.h"
#include "script/extension_run.h"
#include "sound/audio_voice.h"
#include "variable/global_variables.h"

std::vector<std::unique_ptr<CRoom>> g_LiveRooms;

bool Game_Prepare() {
    if (Header_IsNewerRuntime()) {
        GR_Draw_Set_Colour(Options_Get().drawColour);  // the "@@DrawColour" option
        // A header without a game speed keeps the rate the time source has.
        auto* gameTime = Runner_GetFrameTimeSource();
        if (Header_Get().hasGameSpeed) TimeSource_SetRate(gameTime, Header_Get().gameSpeed);
        TimeSource_Reset(gameTime);
    }
    g_Caption.lives = -1;
    g_Caption.score = 0;
    g_TransitionKind = 0;
    g_CursorSprite = -1;
    g_CursorImageCounter = 0;
    Window_SetCursor((Header_Get().windowFlags & kWindowFlagShowCursor) != 0 ? 0 : -1);
    GR_Set_Texture_Interpolation(Options_Has(kOptionFlag3));  // bit 3: interpolate textures
    return true;
}

void Run_Start() {
    if (!g_Running) {
        g_Running = true;
        Run_Init();
    }
    Frame_Start(Timing_Time());
    Window_ProcessMessages();
    OutputConsole_Printf("**********************************.\n");
    OutputConsole_Printf("Entering main loop.\n");
    OutputConsole_Printf("**********************************.\n");
    Run_SetLastTickStart(Timing_Time());
    if (Header_Get().debuggerOff == 0) {
        const auto& file = g_CommandLineOptions.profileDumpFile;
        Profiler::Init(file ? file->c_str() : nullptr, g_CommandLineOptions.profileDumpInterval);
    }
    // The code that loaded and prepared the game has run: its pages go back before the first
    // frame adds the driver's storage, and the frames' code comes back as it runs.
    (void)Host_ReleaseProgramCodePages();
}

// The first room of a new game (or of a restart), and a move it asked for while starting.
static void StartFirstRoom() {
    if (RoomChangeCode == -400 || RoomChangeCode == -100) {
        DebugConsole_Printf("Game ended before loading first room\n");
        g_Running = false;
        return;
    }
    if (RoomChangeCode == -200 || RoomChangeCode == -1) RoomChangeCode = Room_First();
    OutputConsole_Printf("About to startroom\n");
    StartRoom(RoomChangeCode, true);
    if (RoomChangeCode >= 0) SwitchRoom(RoomChangeCode);
}

void Run_Init() {
    Effects_Init();
    OutputConsole_Printf("Done g_EffectsManager.Init()\n");
    // The base state of the GPU state stack is applied and saved again.
    RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
    OutputConsole_Printf("Done RenderStateManager\n");
    Object_BuildEventLists();
    OutputConsole_Printf("Done ObjectLists\n");
    if (!Extension_Initialize()) return;
    OutputConsole_Printf("Done Extension_Initialize\n");
    g_LiveRooms.resize(static_cast<size_t>(Room_GetCount()));
    // The previous game's carried instances go back to the collector rather than staying
    // registered, unreachable, for the rest of the run.
    const bool carried = g_PersistentCount > 0;
    if (carried) OutputConsole_Printf("Doing Persistent Instances\n");
    Carry_Drop();
    if (carried) OutputConsole_Printf("Done Persistent Instances\n");
    StartFirstRoom();
    MemoryManager::DumpStats(nullptr, nullptr, false);
}

bool HandleRoomChange() {
    switch (RoomChangeCode) {
        case -400:
        case -100:
            g_Running = false;
            return true;
        case -300:
            RoomChangeCode = -1;
            // The keyboard state is cleared and the saved game named by game_load is read
            // and queued; the next tick applies it.
            LoadGame_FromRoomChange();
            return false;
        case -200:
            Run_End();
            Gamepad_PostDiscovered();  // the connected pads are announced again
            // A restart asked for by the debugger ends its suspension of breakpoints.
            Run_Init();
            Debug_OnGameRestart();
            return false;
        case -1:
            return false;
        default:
            SwitchRoom(RoomChangeCode);
            return false;
    }
}

// The game-end teardown after the extensions' finalisation succeeded.
static void EndGameState() {
    // Nothing of the ended game carries into a restart: the cursor is the arrow again, no
    // voice plays on (stopped at once: a fade would be heard in the next game), and drawing
    // starts from the default colour, alpha, font and render states.
    Window_SetCursor(0);
    Audio_StopAll(true);
    GR_ResetDrawState();
    RenderStateCache::Reset(RenderState_Cache());
    Collision_ResetTree();
    Effects_FreeAll();
    GC_Collect(4);
}

void Run_End() {
    try {
        EndRoom(true);
        g_LiveRooms.clear();
        g_LiveRooms.shrink_to_fit();
        g_CurrentRoom = nullptr;
        if (Extension_Finalize()) EndGameState();
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

void Run_FreePersistentInstances() {
    Carry_FreeAll();
}
