#include "run/room_commands.h"

#include "code/code.h"
#include "code/compiled_support.h"
#include "code/console.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "debug/debug_messages.h"
#include "debug/debugger_link.h"
#include "loader/loader_state.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "variable/global_variables.h"

// The game-end scripts run at most once per run; while they run, game_end is ignored.
static bool s_endScriptsDone = false;
static bool s_ending = false;

// Whether a game end (normal or after an error) is already pending.
static bool GameIsEnding() {
    return RoomChangeCode == -100 || RoomChangeCode == -400;
}

void Room_Goto(int32_t room) {
    if (GameIsEnding()) {
        DebugConsole_Printf("Unable to change room when exiting the game\n");
        return;
    }
    g_TransitionKind = 0;
    // The index is checked before it is stored: a script that catches the error must
    // never leave a change to a room that does not exist pending.
    if (!Room_Exists(room)) {
        Runtime_Error("Unexisting room number: %d", room);
        RoomChangeCode = -400;
        return;
    }
    RoomChangeCode = room;
}

void Room_GotoNext() {
    if (g_CurrentRoomIndex == Room_Last()) {
        Runtime_Error("Moving to next room after the last room.");
        RoomChangeCode = -400;
        return;
    }
    Room_Goto(Room_Next(g_CurrentRoomIndex));
}

void Room_GotoPrevious() {
    if (g_CurrentRoomIndex == Room_First()) {
        Runtime_Error("Moving to previous room before the first room.");
        RoomChangeCode = -400;
        return;
    }
    Room_Goto(Room_Previous(g_CurrentRoomIndex));
}

void Game_Restart() {
    RoomChangeCode = -200;
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Game restarted");
}

namespace {

// Marks the game-end scripts done and the ending over on every exit, a script error
// passing through included, so game_end never stays disabled.
class EndingScope {
public:
    EndingScope() { s_ending = true; }
    ~EndingScope() {
        s_ending = false;
        s_endScriptsDone = true;
    }
    EndingScope(const EndingScope&) = delete;
    EndingScope& operator=(const EndingScope&) = delete;
};

}  // namespace

void Game_End() {
    // Nothing while the debugger holds breakpoints, and nothing from inside a game-end
    // script: calling back in would run the scripts again without end.
    if (Debug_BreakpointsSuspended() || s_ending) return;
    {
        EndingScope scope;
        if (!s_endScriptsDone) {
            QBObjectBase* global = GlobalStruct_Get();
            for (int32_t id : Loader_GetGameEndScripts()) {
                CCode code(static_cast<uint32_t>(id), 0);
                Local result;
                Code_ExecuteChecked(global, global, &code, &result.v, 0);
            }
        }
    }
    RoomChangeCode = -100;
}

bool Game_IsEnding() {
    return s_ending;
}

void Game_ResetEndScripts() {
    s_endScriptsDone = false;
    s_ending = false;
}
