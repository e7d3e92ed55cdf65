// The back ends of the room and game-flow built-ins. None of them acts at once: they
// record the pending room change (RoomChangeCode) that the frame carries out after it
// ends; a move to a room that does not exist is refused when it is requested.
//
// Main thread only.
#pragma once

#include <cstdint>

// room_goto, room_restart, the room variable: asks for room index. Refused while the game
// is ending; a missing room raises "Unexisting room number: <index>" and, when the error
// returns, ends the game (-400). The missing index itself is never recorded.
void Room_Goto(int32_t room);
// room_goto_next / room_goto_previous: along the room order; past either end raises an
// error and ends the game.
void Room_GotoNext();
void Room_GotoPrevious();
// game_restart: asks for a restart.
void Game_Restart();
// game_end: runs the game-end scripts (once per run) with the global struct as self, then
// asks for the game to end (-100). Nothing while the debugger holds breakpoints or while
// the game-end scripts run (a script calling back in).
void Game_End();
// True while the game-end scripts run (game_end does nothing then).
bool Game_IsEnding();
// A new run of the game (start-up and relaunch, after the data file is loaded): the
// game-end scripts may run once again.
void Game_ResetEndScripts();
