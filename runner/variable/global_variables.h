// The global group of the built-in variable table: the variables of the game and of the
// running room (self is ignored by all of them). The registrar adds them in the group's
// fixed order after the instance group; ids follow that order.
//
// Main thread only.
#pragma once

#include <cstdint>

// Registers the global group, in order, into the built-in variable table.
void Variable_RegisterGlobalVariables();

// The view being drawn (view_current); 0 outside the draw pass.
extern int32_t g_CurrentView;
// The sprite drawn as the mouse cursor, -1 none (cursor_sprite).
extern int32_t g_CursorSprite;
// The room transition kind (always 0: transitions are not supported).
extern int32_t g_TransitionKind;
// The id of the map describing the event being dispatched by a sequence, a skeletal
// animation or a gesture (event_data); -1 outside one. Whoever dispatches such an event
// sets it for the dispatch and puts back the value it found.
extern int32_t g_EventDataMap;
