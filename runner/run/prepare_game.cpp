// The preparation of the loaded game: every step announced on the output console, and a
// failing step's message shown before the start-up stops.
#include "code/console.h"
#include "graphics_api/render_state.h"
#include "object/object_table.h"
#include "run/room_flow.h"
#include "run/startup.h"
#include "run/startup_internal.h"
#include "script/script_execute.h"
#include "support/ds_async_service.h"
#include "sound/audio_builtins.h"
#include "sound/audio_main.h"
#include "timeline/sequence_chunk.h"
#include "sound/sound_chunks.h"
#include "timeline/timeline.h"

// A failed step: its message logged and shown.
static bool Refuse(const char* message) {
    DebugConsole_Printf("%s\n", message);
    Startup_ShowMessage(message);
    return false;
}

bool PrepareGame() {
    OutputConsole_Printf("Audio_Init()\n");
    // Engine events (audio groups, queues, recording, the audio status) carry ds_maps: the
    // runner's own service in every pass, whatever was installed before.
    DsMap_InstallAsyncService();
    Audio_Init();
    Audio_PostSystemStatus();
    OutputConsole_Printf("Game_Prepare()\n");
    if (!Game_Prepare()) return Refuse("Failed to prepare the game.");
    OutputConsole_Printf("Script_Prepare() \n");
    if (!Script_Prepare()) return Refuse("Failed to compile the scripts.");
    OutputConsole_Printf("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) return Refuse("Failed to compile the actions in the time lines.");
    OutputConsole_Printf("Object_Prepare() \n");
    if (!Object_Prepare()) return Refuse("Failed to compile the actions in the objects.");
    // The rooms need no preparation of their own in this runner.
    OutputConsole_Printf("Room_Prepare() \n");
    if (!Sequence_BindEvents()) return Refuse("Failed to prepare Sequences");
    Audio_Prepare();
    // The start-up states sit at the bottom of the GPU state stack, so a game that pops
    // more than it pushed gets them back. The entries of an earlier run are dropped first:
    // a relaunch starts the stack afresh rather than piling up bottoms.
    RenderState_Manager().count = 0;
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
    OutputConsole_Printf("Finished PrepareGame() \n");
    return true;
}
