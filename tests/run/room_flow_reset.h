#pragma once

// The room flow's process-wide state put back to "no game running", for fixtures that run
// rooms through the real flow and must leave nothing for the next test.

#include "code/script_error.h"
#include "object/event_dispatch.h"
#include "object/instance_id.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

inline void RoomFlow_ResetState() {
    g_Running = false;
    // A quit an earlier test posted and never pumped would end the next game at its start.
    Window_ResetState();
    Room_ResetAll();
    Instance_SetIdCounter(200000);
    EventDispatch_ResetForTest();
    Error_ResetStateForTest();
}
